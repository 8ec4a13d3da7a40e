#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when any is missing.
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  qt6-base-dev qt6-qpa-plugins fonts-dejavu-core fonts-liberation2 libx11-dev libxtst-dev
  librtmidi-dev libasound2-dev libjack-jackd2-dev
  jackd2 xvfb xdotool valgrind gdb clang-14 libclang-rt-14-dev
  # packaging: the .deb, its checks and the icon's pictures
  dpkg-dev fakeroot file lintian desktop-file-utils appstream librsvg2-bin x11-utils
  # the tests' PipeWire graph
  pipewire pipewire-bin pipewire-jack wireplumber dbus-daemon
  # the ALSA sequencer tests in a QEMU guest (the kernel itself: scripts/guest-kernel.sh)
  qemu-system-x86 alsa-utils busybox-static cpio kmod xz-utils
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs the Debian packages that are missing, with sudo when not root.
#   bash scripts/deps.sh        everything: building, running, testing, packaging, benchmarks
#   bash scripts/deps.sh run    only what building and running the two programs need, with the
#                               JACK server and tools of scripts/run.sh's demo MIDI service
#   bash scripts/deps.sh package  only what building the two programs and their Debian package need
#   bash scripts/deps.sh windows  only what cross-building the Windows programs and their
#                               installer, and testing them under wine, need
#   bash scripts/deps.sh web    only what building the web page with emscripten, and testing it
#                               under node and in headless Chromium, need
set -euo pipefail

# Building (the configuration step also looks for the test helper's X libraries) and running.
packages=(
  g++ cmake make pkg-config
  qt6-base-dev qt6-qpa-plugins fonts-dejavu-core fonts-liberation2 libx11-dev libxtst-dev
  librtmidi-dev libasound2-dev libjack-jackd2-dev jackd2 ninja-build
)
# The Windows programs: mingw-w64's compilers with POSIX threads, wine to test them (with its own
# fonts: Tahoma and MS Sans Serif are the window's), NSIS for the installer, and the header of the
# unit tests' framework (the Linux build's unit tests use it too); the window's tests drive it in
# an X server of their own and take screenshots of failures.
windows=(g++-mingw-w64-x86-64-posix wine wine64 fonts-wine nsis doctest-dev zip xvfb xdotool
         x11-utils x11-apps)
# The web page: emscripten (its libc++, its prebuilt cache of system libraries), node to run the
# unit tests and the end-to-end driver, Chromium for Web MIDI; the sequencer stand-in is C; zip.
web=(emscripten nodejs chromium gcc libasound2-dev doctest-dev zip python3 cmake make ninja-build)
case "${1:-all}" in
  run) ;;
  # the Debian package: its libraries' dependencies (dpkg-shlibdeps, which uses file)
  package) packages+=(dpkg-dev file) ;;
  windows) packages=(cmake make ninja-build "${windows[@]}") ;;
  web) packages=("${web[@]}") ;;
  all)
    packages+=(
      "${windows[@]}"
      "${web[@]}"
      xvfb xdotool valgrind gdb clang-14 libclang-rt-14-dev
      # the lock table of JACK's metadata database, in a stuck JACK test's report
      db5.3-util
      # packaging: the .deb, its checks and the icon's pictures
      dpkg-dev fakeroot file lintian desktop-file-utils appstream librsvg2-bin x11-utils
      # the tests' PipeWire graph
      pipewire pipewire-bin pipewire-jack wireplumber dbus-daemon
      # the ALSA sequencer tests in a QEMU guest (the kernel itself: scripts/guest-kernel.sh)
      qemu-system-x86 alsa-utils busybox-static cpio kmod xz-utils
    )
    ;;
  *) echo "usage: bash scripts/deps.sh [run|package|windows|web]" >&2; exit 2 ;;
esac

# npm comes with some builds of nodejs (which then conflict with Debian's npm package).
case "${1:-all}" in web | all) command -v npm >/dev/null || packages+=(npm) ;; esac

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

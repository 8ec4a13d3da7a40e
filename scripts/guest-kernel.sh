#!/usr/bin/env bash
# Fetches Debian's current amd64 kernel (the package that linux-image-amd64 depends on) and
# unpacks it into DEST, for the ALSA sequencer tests in a QEMU guest. Nothing is installed: the
# package is only downloaded and unpacked. A DEST that holds an unpacked kernel is reused.
# Prints the kernel's version (the folder name under DEST/lib/modules).
# Usage: bash scripts/guest-kernel.sh DEST
set -euo pipefail
dest=${1:?usage: guest-kernel.sh DEST}

if [ -f "$dest/version" ] && [ -d "$dest/lib/modules/$(cat "$dest/version")" ]; then
    cat "$dest/version"
    exit 0
fi

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
# apt-get download writes into the current folder; as root it drops to the _apt user for the
# download, so the folder must be writable by _apt (else apt warns and downloads as root).
download=$(mktemp -d)
trap 'rm -rf "$download"' EXIT
chmod 777 "$download"
fetch() { # PACKAGE: downloads its .deb into $download, reading the package lists anew once
    (cd "$download" && apt-get download -q "$1" >/dev/null 2>&1) && return 0
    "${sudo[@]}" apt-get update -q >/dev/null
    (cd "$download" && apt-get download -q "$1" >/dev/null)
}

fetch linux-image-amd64
meta=$(ls "$download"/linux-image-amd64_*.deb)
# Depends: linux-image-6.1.0-58-amd64 (= 6.1.194-1)
real=$(dpkg-deb -f "$meta" Depends | tr ',' '\n' | sed -n 's/^ *\(linux-image-[0-9][^ ]*\).*/\1/p' | head -n 1)
[ -n "$real" ] || { echo "guest-kernel.sh: no kernel package in the Depends of $meta" >&2; exit 1; }
fetch "$real"

rm -rf "$dest.part"
mkdir -p "$dest.part"
dpkg-deb -x "$download/${real}"_*.deb "$dest.part"
version=$(ls "$dest.part/lib/modules")
[ -f "$dest.part/boot/vmlinuz-$version" ] || { echo "guest-kernel.sh: no vmlinuz in $real" >&2; exit 1; }
echo "$version" > "$dest.part/version"
rm -rf "$dest"
mv "$dest.part" "$dest"
echo "$version"

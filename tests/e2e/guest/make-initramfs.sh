#!/usr/bin/env bash
# Builds the guest's root file system as an uncompressed cpio archive (gzip costs 5 to 7 s of
# unpacking under emulation): busybox, the kernel's sound and USB modules with their index, the
# ALSA tools, Xvfb, xdotool, jackd, the two programs and every library they load.
# The archive is two archives one after the other, which the kernel unpacks in turn: the system
# part, kept in OUT.system and made anew only when this script, the kernel, the programs' list of
# libraries or the host's packages change (it takes 10 to 15 s), and the programs and the cases.
# Usage: make-initramfs.sh KERNEL_DIR OUT.cpio DODORAZ ZAVEZUDOZ GUEST_SOURCE_DIR
set -euo pipefail
kernel=$1 out=$2 dodoraz=$3 zavezudoz=$4 source=$5
version=$(cat "$kernel/version")

root=$(mktemp -d "$(dirname "$out")/root.XXXXXX")
trap 'rm -rf "$root"' EXIT
archive() { # FILE: the tree under $root as a cpio archive, owned by root in the guest
    (cd "$root" && find . -mindepth 1 | LC_ALL=C sort | cpio -o -H newc --quiet -R 0:0) >"$1.part"
    mv "$1.part" "$1"
}

key=$({
    sha256sum "$0"
    echo "$version"
    ldd "$dodoraz" "$zavezudoz" | awk '{ print $1, $3 }'
    stat -c %Y /var/lib/dpkg/status
} | sha256sum)
# A file at the same path in the guest (symbolic links in the path resolved by the copy).
add() {
    local file
    for file in "$@"; do
        [ -e "$root$file" ] && continue
        mkdir -p "$root$(dirname "$file")"
        cp -L "$file" "$root$file"
    done
}
# The shared libraries ldd lists for a program or library.
add_libs() {
    local file listed libs
    for file in "$@"; do
        listed=$(ldd "$file")
        if printf '%s\n' "$listed" | grep -q 'not found'; then
            echo "make-initramfs.sh: $file: a library is missing" >&2
            printf '%s\n' "$listed" >&2
            exit 1
        fi
        libs=$(printf '%s\n' "$listed" |
            sed -n 's/.*=> \(\/[^ ]*\) .*/\1/p; s/^[[:space:]]*\(\/[^ ]*\) (0x.*/\1/p')
        # shellcheck disable=SC2086
        [ -z "$libs" ] || add $libs
    done
}
# A program or library and its libraries.
add_elf() {
    add "$@"
    add_libs "$@"
}

# The system part: everything but the programs, the init script and the cases
build_system() {
    mkdir -p "$root"/{usr/bin,usr/lib/x86_64-linux-gnu,usr/lib64,etc,proc,sys,dev,tmp,run,root} \
        "$root/var/lib/xkb"
    ln -s usr/bin "$root/bin"
    ln -s usr/bin "$root/sbin"
    ln -s bin "$root/usr/sbin"
    ln -s usr/lib "$root/lib"
    ln -s usr/lib64 "$root/lib64"
    chmod 1777 "$root/tmp"

    # busybox; /init makes the links to its applets (a link each here costs seconds)
    cp /bin/busybox "$root/usr/bin/busybox"

    multiarch=/usr/lib/x86_64-linux-gnu
    add_elf /usr/bin/aseqdump /usr/bin/aconnect \
        /usr/bin/stdbuf /usr/libexec/coreutils/libstdbuf.so \
        /usr/bin/Xvfb /usr/bin/xkbcomp /usr/bin/xdotool \
        /usr/bin/jackd /usr/bin/jack_wait /usr/bin/jack_lsp /usr/bin/jack_midi_dump \
        "$multiarch/jack/jack_dummy.so" "$multiarch/qt6/plugins/platforms/libqxcb.so"
    add_libs "$dodoraz" "$zavezudoz"

    # Data: ALSA's configuration, the X keyboard and locale data, the C.UTF-8 locale, one font
    mkdir -p "$root/usr/share/X11" "$root/usr/share/fonts/truetype" "$root/usr/lib/locale" \
        "$root/etc/fonts"
    cp -a /usr/share/alsa "$root/usr/share/"
    cp -a /usr/share/X11/xkb /usr/share/X11/locale "$root/usr/share/X11/"
    cp -a /usr/lib/locale/C.utf8 "$root/usr/lib/locale/"
    cp -a /usr/share/fonts/truetype/liberation2 "$root/usr/share/fonts/truetype/"
    # Fontconfig: the fonts there are, and its cache in the guest's scratch space
    printf '%s\n' '<?xml version="1.0"?>' \
        '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">' \
        '<fontconfig><dir>/usr/share/fonts</dir><cachedir>/tmp/fontconfig</cachedir></fontconfig>' \
        >"$root/etc/fonts/fonts.conf"
    printf 'root:x:0:0:root:/root:/bin/sh\n' > "$root/etc/passwd"
    printf 'root:x:0:\naudio:x:29:\n' > "$root/etc/group"
    printf '%s\n' "$multiarch" /usr/lib64 > "$root/etc/ld.so.conf"
    ldconfig -r "$root"

    # The modules the cases load, with every module they depend on, and their index for modprobe
    # (busybox's reads modules.dep). Sound: the sequencer, Midi Through, the MIDI clients of
    # sound cards, the virtual raw MIDI card. USB: a virtual host controller with its device
    # side (dummy_hcd), the MIDI gadget function (configfs), and the host's USB audio and MIDI
    # driver. Debian's package holds no modules.dep: depmod -n prints it (its first section).
    modules=/lib/modules/$version
    dependencies=$(depmod -n -b "$kernel" "$version")
    local m wanted files file
    for m in soundcore snd snd-timer snd-hrtimer snd-rawmidi snd-seq-device snd-seq snd-seq-dummy \
        snd-seq-midi-event snd-seq-midi snd-seq-virmidi snd-virmidi \
        configfs dummy_hcd libcomposite usb_f_midi snd-usb-audio; do
        # (modules.dep spells a name with - or _ as the source file does; modprobe takes either)
        wanted=$(awk -v m="$m" '
            /^#/ { exit }
            {
                file = $1; sub(/:$/, "", file); sub(/.*\//, "", file); gsub(/_/, "-", file)
                want = m ".ko"; gsub(/_/, "-", want)
                if (file == want) { print; exit }
            }' <<<"$dependencies")
        [ -n "$wanted" ] || { echo "make-initramfs.sh: no $m.ko in $kernel$modules" >&2; exit 1; }
        files=${wanted/:/}
        for file in $files; do
            [ -e "$root$modules/$file" ] && continue
            mkdir -p "$root$modules/$(dirname "$file")"
            cp "$kernel$modules/$file" "$root$modules/$file"
        done
    done
    cp "$kernel$modules"/modules.{order,builtin,builtin.modinfo} "$root$modules/"
    depmod -b "$root" "$version"
}

if [ ! -f "$out.system" ] || [ "$(cat "$out.system.key" 2>/dev/null)" != "$key" ]; then
    build_system
    archive "$out.system"
    echo "$key" >"$out.system.key"
    rm -rf "${root:?}"/*
fi

# The programs (without their debugging sections: 10 MB less to load and unpack), the init
# script and the cases
mkdir -p "$root/opt/dodoraz"
objcopy --strip-debug "$dodoraz" "$root/opt/dodoraz/dodoraz"
objcopy --strip-debug "$zavezudoz" "$root/opt/dodoraz/zavezudoz"
install -m 755 "$source/init" "$root/init"
install -m 644 "$source/cases.sh" "$source/settings.ini" "$root/opt/dodoraz/"
archive "$out.programs"
cat "$out.system" "$out.programs" >"$out.part"
rm "$out.programs"
mv "$out.part" "$out"

#!/usr/bin/env bash
# Runs both programs against the real ALSA sequencer (the kernel's snd-seq, snd-seq-dummy,
# snd-virmidi, and USB MIDI devices: configfs gadgets on dummy_hcd, taken by snd-usb-audio) in a
# QEMU guest, for hosts without sound modules: fetches Debian's kernel once, builds the guest's
# initramfs from this build, boots it, and checks what the guest reports.
# Usage: run.sh SOURCE_DIR WORK_DIR DODORAZ ZAVEZUDOZ
set -euo pipefail
source_dir=$1 work=$2 dodoraz=$3 zavezudoz=$4
guest=$source_dir/tests/e2e/guest
mkdir -p "$work"

version=$(bash "$source_dir/scripts/guest-kernel.sh" "$work/kernel")
bash "$guest/make-initramfs.sh" "$work/kernel" "$work/initrd.cpio" "$dodoraz" "$zavezudoz" "$guest"
# The kernel uncompressed, booted through its PVH entry: its decompression takes about 4 s
# under emulation. Debian compresses it with xz; with another compression the packed one boots.
kernel=$work/kernel/boot/vmlinuz-$version
if [ ! -s "$work/kernel/vmlinux" ] || [ "$work/kernel/vmlinux" -ot "$kernel" ]; then
    xz_at=$(grep -abo $'\xfd7zXZ' "$kernel" | head -n 1 | cut -d: -f1 || true)
    rm -f "$work/kernel/vmlinux"
    # (xz stops after the kernel's stream, tail then dies of the broken pipe: the header tells.)
    [ -z "$xz_at" ] || tail -c +$((xz_at + 1)) "$kernel" |
        xz -dc --single-stream >"$work/kernel/vmlinux.part" 2>/dev/null || true
    if [ "$(head -c 4 "$work/kernel/vmlinux.part" 2>/dev/null)" = $'\x7fELF' ]; then
        mv "$work/kernel/vmlinux.part" "$work/kernel/vmlinux"
    fi
    rm -f "$work/kernel/vmlinux.part"
fi
[ -s "$work/kernel/vmlinux" ] && kernel=$work/kernel/vmlinux

expected=$("$dodoraz" show --settings "$guest/settings.ini" | head -n 1)

log=$work/serial.log pidfile=$work/qemu.pid
rm -f "$log" "$pidfile"
# The whole guest run takes 40 to 70 s; the limit leaves room on a busy host.
limit=200
started=$(date +%s%N)
# One processor (two are slower under emulation), 512 MB (256 MB cannot hold the unpacked
# archive), no network card (its boot firmware costs time).
timeout -k 5 "$limit" qemu-system-x86_64 -accel tcg,tb-size=128 -m 512 -smp 1 -nic none \
    -nographic -no-reboot -pidfile "$pidfile" -kernel "$kernel" -initrd "$work/initrd.cpio" \
    -append 'console=ttyS0 quiet loglevel=3 panic=-1' </dev/null >"$log" 2>&1 &
runner=$!
# The emulator's peak resident memory (kB) and the moment the guest's init printed its first line
peak=0 init_at=""
while kill -0 "$runner" 2>/dev/null; do
    if [ -s "$pidfile" ]; then
        hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$(cat "$pidfile")/status" 2>/dev/null || true)
        [ -n "$hwm" ] && [ "$hwm" -gt "$peak" ] && peak=$hwm
    fi
    # (The line follows the firmware's screen codes, not a line break.)
    [ -z "$init_at" ] && grep -q 'GUEST init at' "$log" 2>/dev/null && init_at=$(date +%s%N)
    sleep 0.2
done
status=0
wait "$runner" || status=$?
ended=$(date +%s%N)
ms() { echo $((($1 - started) / 1000000)); }

problems=()
[ "$status" = 0 ] || problems+=("qemu exited with $status (124: still running after $limit s)")
grep -q '^GUEST done at' "$log" || problems+=("the guest did not finish its cases")
guest_expected=$(sed -n 's/^GUEST expected //p' "$log" | tr -d '\r')
[ "$guest_expected" = "$expected" ] ||
    problems+=("the guest expects \"$guest_expected\", the host's dodoraz show gives \"$expected\"")
# The setup (case 0: the USB devices) fails nowhere; every case passes once and fails nowhere;
# the bytes every case saw arrive are the message.
while IFS= read -r line; do
    problems+=("the guest's setup failed: $line")
done < <(grep '^CASE 0 FAIL ' "$log" | tr -d '\r')
cases=11
declare -A arrivals=([2]=1 [3]=1 [4]=1 [5]=1 [7]=1 [8]=2 [9]=1 [10]=1 [11]=2)
for n in $(seq 1 "$cases"); do
    passes=$(grep -c "^CASE $n PASS " "$log" || true)
    [ "$passes" = 1 ] || problems+=("case $n: $passes PASS lines")
    if grep -q "^CASE $n FAIL " "$log"; then
        problems+=("case $n failed: $(grep "^CASE $n FAIL " "$log" | head -n 1)")
    fi
    seen=$(grep -c "^CASE $n BYTES " "$log" || true)
    want=${arrivals[$n]:-0}
    [ "$seen" = "$want" ] || problems+=("case $n: $seen messages reported, expected $want")
    while IFS= read -r line; do
        bytes=${line#*: }
        [ "$bytes" = "$expected" ] || problems+=("case $n: \"$line\" is not $expected")
    done < <(grep "^CASE $n BYTES " "$log" | tr -d '\r')
done

echo "kernel $version ($(basename "$kernel")," \
    "initramfs $(($(stat -c %s "$work/initrd.cpio") / 1048576)) MB)"
started_at=$(sed -n 's/.*GUEST init at \([0-9.]*\) s.*/\1 s/p' "$log")
echo "guest: init started ${started_at:-never} after the kernel;" \
    "host: init's first line after ${init_at:+$(ms "$init_at")} ms, whole run $(ms "$ended") ms;" \
    "qemu peak resident memory $((peak / 1024)) MB"
grep -E '^CASE [0-9]+ (PASS|FAIL)' "$log" | tr -d '\r' || true
if [ ${#problems[@]} -ne 0 ]; then
    echo "==== the guest's serial log"
    tr -d '\r' <"$log"
    echo "==== problems"
    printf '%s\n' "${problems[@]}"
    exit 1
fi
echo "all $cases cases passed; every message arrived as $expected"

# The cases against the guest's ALSA sequencer, sourced by /init (busybox sh). Each case prints
# "CASE N PASS|FAIL name: details" and, for every message that arrived somewhere,
# "CASE N BYTES where: F0 ... F7"; the host checks both. Every wait is bounded; the limits are
# in tenths of a second, and generous: the guest runs without hardware acceleration.

dodoraz=/opt/dodoraz/dodoraz
settings=/opt/dodoraz/settings.ini
export DISPLAY=:1 QT_QPA_PLATFORM=xcb
window_title='zerlan Settings utility'
box_title='dodoraz - Configuration Utility'

case=0
dir=/tmp
pids=""      # programs the current case started, stopped at its end
case_failed=0

say() { echo "CASE $case $*"; }
fail() {
    say "FAIL $case_name: $*"
    case_failed=1
}
# What the case's programs wrote and the sequencer's state, once for a failed case
diagnose() {
    local f
    for f in "$dir"/*.out "$dir"/*.err "$dir"/*.dump "$dir"/*.log; do
        [ -f "$f" ] || continue
        echo "---- $f (last 40 lines)"
        tail -n 40 "$f"
    done
    for f in "$dir"/*.raw; do
        [ -f "$f" ] && echo "---- $f: $(hex_of "$f")"
    done
    echo "---- aconnect -l"
    aconnect -l 2>&1
    echo "---- /proc/asound/cards"
    cat /proc/asound/cards 2>&1
    echo "---- lsmod"
    lsmod 2>&1
    echo "---- dmesg (last 10 lines)"
    dmesg | tail -n 10
}
begin() { # NUMBER NAME
    case=$1 case_name=$2 case_failed=0
    dir=/tmp/case$1
    mkdir -p "$dir"
    echo "---- case $case ($case_name) at $(cut -d' ' -f1 /proc/uptime) s"
}
end_case() { # DETAILS: PASS unless a check failed
    stop_all
    if [ "$case_failed" = 0 ]; then
        say "PASS $case_name: $*"
    else
        diagnose
    fi
    echo "---- case $case ended at $(cut -d' ' -f1 /proc/uptime) s"
}

# The time since boot in hundredths of a second (/proc/uptime has two decimals).
now() {
    local up rest
    read -r up rest </proc/uptime
    up=${up%.*}${up#*.}
    while [ "${#up}" -gt 1 ] && [ "${up#0}" != "$up" ]; do up=${up#0}; done
    echo "$up"
}
# wait_until TENTHS COMMAND...: runs COMMAND every 0.1 s until it succeeds, for at most TENTHS
# tenths of a second (of the guest's clock: each try costs time of its own under emulation).
wait_until() {
    local until=$(($(now) + $1 * 10))
    shift
    while :; do
        "$@" >/dev/null 2>&1 && return 0
        [ "$(now)" -lt "$until" ] || return 1
        sleep 0.1
    done
}
alive() { kill -0 "$1" 2>/dev/null; }
gone() { ! kill -0 "$1" 2>/dev/null; }
# stop PID [SIGNAL]: the signal (TERM unless given), then KILL after 5 s; reaps the program.
stop() {
    alive "$1" || { wait "$1" 2>/dev/null; return 0; }
    kill -"${2:-TERM}" "$1" 2>/dev/null
    wait_until 50 gone "$1" || { echo "pid $1 ignored SIG${2:-TERM}: killed"; kill -KILL "$1"; }
    wait "$1" 2>/dev/null
    return 0
}
stop_all() {
    local pid
    for pid in $pids; do stop "$pid"; done
    pids=""
}
# exit_status PID TENTHS: the program's exit status once it ends; 124 if it runs past the limit.
exit_status() {
    if wait_until "$2" gone "$1"; then
        wait "$1"
        return $?
    fi
    stop "$1" KILL
    return 124
}

# aseqdump NAME [PORT]: an aseqdump (line-buffered into $dir/NAME.dump), connected from PORT when
# given; sets dump_pid once it waits for data.
start_dump() {
    local file="$dir/$1.dump"
    shift
    if [ $# -gt 0 ]; then
        stdbuf -oL aseqdump -p "$1" >"$file" 2>&1 &
    else
        stdbuf -oL aseqdump >"$file" 2>&1 &
    fi
    dump_pid=$!
    pids="$dump_pid $pids"
    wait_until 100 grep -q 'Waiting for data' "$file" || fail "aseqdump did not start"
}
# The data of each SysEx line of an aseqdump file, one message a line.
sysex_lines() { sed -n 's/^ *\([0-9:]*\) *System exclusive *\(.*[^ ]\) *$/\1 \2/p' "$1"; }
# check_dump_message FILE WHERE [SOURCE]: after aseqdump ended, it received exactly one message,
# the expected one (from SOURCE when given).
check_dump_message() {
    local lines count source data
    lines=$(sysex_lines "$1")
    count=$(printf '%s' "$lines" | grep -c .)
    if [ "$count" != 1 ]; then
        fail "$2 received $count SysEx messages, expected 1"
        return 1
    fi
    source=${lines%% *}
    data=${lines#* }
    say "BYTES $2: $data"
    [ "$data" = "$expected" ] || { fail "$2 received $data, expected $expected"; return 1; }
    if [ -n "${3:-}" ] && [ "$source" != "$3" ]; then
        fail "$2 received it from $source, expected from $3"
        return 1
    fi
    return 0
}
has_sysex() { grep -q 'System exclusive' "$1"; }

# start_reader DEVICE NAME: cat copies the raw MIDI node's bytes into $dir/NAME.raw; sets
# reader_pid once the node is open and cat waits in its read (a virtual raw MIDI device and a
# USB MIDI gadget pass bytes on only while a read has started the node's input).
start_reader() {
    cat "$1" >"$dir/$2.raw" 2>"$dir/$2.err" &
    reader_pid=$!
    pids="$reader_pid $pids"
    wait_until 50 reader_open "$reader_pid" "$1" || fail "the reader did not open $1"
}
reader_open() {
    ls -l "/proc/$1/fd/" 2>/dev/null | grep -q " -> $2\$" &&
        [ "$(cat "/proc/$1/wchan" 2>/dev/null)" = snd_rawmidi_read ]
}
size_at_least() { [ "$(wc -c <"$1")" -ge "$2" ]; }
hex_of() { hexdump -v -e '/1 "%02X "' "$1" | sed 's/ $//'; }
# check_raw FILE WHERE: after the reader ended, its bytes are exactly the one message.
check_raw() {
    local data
    data=$(hex_of "$1")
    say "BYTES $2: $data"
    [ "$data" = "$expected" ] || { fail "$2 read \"$data\", expected $expected"; return 1; }
    return 0
}
await_bytes() { # FILE COUNT WHAT: waits up to 10 s for COUNT bytes, then 0.5 s for stray ones
    if wait_until 100 size_at_least "$1" "$2"; then
        sleep 0.5
    else
        fail "$3: nothing arrived within 10 s"
    fi
}

# The writable ports as `dodoraz ports` numbers them, built from `aconnect -o`: entry 0 is
# dodoraz's own port, then "CLIENT:PORT C:P". aconnect pads port names to 16 characters.
aconnect_list() {
    printf '0\tdodoraz virtual output\n'
    aconnect -o | awk '
        /^client [0-9]+: / {
            c = $2; sub(/:$/, "", c)
            name = $0; sub(/^client [0-9]+: \047/, "", name); sub(/\047 \[.*$/, "", name)
            next
        }
        /^    [0-9]+ \047/ {
            p = $1
            port = $0; sub(/^    [0-9]+ \047/, "", port); sub(/\047$/, "", port)
            sub(/ +$/, "", port)
            printf "%d\t%s:%s %s:%s\n", ++n, name, port, c, p
        }'
}
# entry_of PATTERN: the number of the one `dodoraz ports` entry whose name matches PATTERN.
entry_of() {
    "$dodoraz" ports >"$dir/entries.out" 2>"$dir/entries.err" || return 1
    local found
    found=$(awk -F '\t' -v re="$1" '$2 ~ re { print $1 }' "$dir/entries.out")
    [ "$(printf '%s' "$found" | grep -c .)" = 1 ] || return 1
    echo "$found"
}
# entry_name FILE NUMBER: the name of entry NUMBER in a `dodoraz ports` listing.
entry_name() { awk -F '\t' -v n="$2" '$1 == n { print $2 }' "$1"; }
# client_of NAME PORT [-o]: "CLIENT:PORT" of client NAME's port PORT among the readable ports
# (aconnect -i), or the writable ones with -o; nothing if there is no such port.
client_of() {
    aconnect "${3:--i}" | awk -v want="$1" -v port="$2" '
        /^client [0-9]+: / {
            c = $2; sub(/:$/, "", c)
            name = $0; sub(/^client [0-9]+: \047/, "", name); sub(/\047 \[.*$/, "", name)
            next
        }
        /^    [0-9]+ \047/ {
            p = $0; sub(/^    [0-9]+ \047/, "", p); sub(/\047$/, "", p); sub(/ +$/, "", p)
            if (name == want && p == port) { print c ":" $1; exit }
        }'
}

# The window: a folder of its own with the program and its settings file (the stored entry
# ENTRY); sets app_pid and window once it is visible.
start_window() { # ENTRY
    mkdir -p "$dir/app"
    ln -f /opt/dodoraz/zavezudoz "$dir/app/zavezudoz"
    { cat "$settings"; printf '[MIDI I/O]\nMIDIOutIDX=%s\n' "$1"; } >"$dir/app/zavezudoz.INI"
    "$dir/app/zavezudoz" >"$dir/app.log" 2>&1 &
    app_pid=$!
    pids="$app_pid $pids"
    window=""
    if ! wait_until 400 find_window "$window_title"; then
        fail "no window named \"$window_title\" within 40 s"
        return 1
    fi
    window=$(cat "$dir/found")
}
find_window() { # TITLE: the first visible window named exactly TITLE into $dir/found
    xdotool search --onlyvisible --name "^$1\$" >"$dir/found" 2>/dev/null &&
        [ -s "$dir/found" ] && sed -i '1!d' "$dir/found"
}
click_send() { # the send button: 293 x 25 pixels at 12, 296 of the client area
    xdotool mousemove --window "$window" 150 308 click 1 || fail "xdotool could not click"
}
no_box() { ! find_window "$box_title"; }
# The error box, if one shows up within TENTHS; sets box.
box_within() {
    box=""
    wait_until "$1" find_window "$box_title" || return 1
    box=$(cat "$dir/found")
}
dismiss_box() {
    xdotool windowfocus --sync "$box" && xdotool key Return ||
        fail "xdotool could not press Return"
    wait_until 50 no_box || fail "the box \"$box_title\" stayed after Return"
}
x_answers() { xdotool getdisplaygeometry; }

# ---- USB MIDI devices
# Each device is a configfs gadget with the MIDI function (one port each way) on a virtual USB
# controller of its own (dummy_hcd N: the gadget's side dummy_udc.N, the host's side
# dummy_hcd.N). The host's snd-usb-audio takes it as it takes a plugged-in controller: a card and
# a sequencer client NAME with the port "NAME MIDI 1". The gadget's side is a card too (id
# NAMEgadget, client "f_midi"); its raw MIDI node reads what the host sent to the device, and
# drops what arrives while no read has started it. So that a reader can be there first, the
# host takes a plugged device only when admit_gadget says so (authorized_default 0).
gadgets=/sys/kernel/config/usb_gadget

# The controllers, the gadget function and the host's driver; snd-seq-midi makes the cards'
# sequencer clients (nothing loads it by itself here).
setup_usb() {
    local f
    modprobe snd-seq-midi && modprobe dummy_hcd num=2 && modprobe usb_f_midi &&
        modprobe snd-usb-audio || { fail "the USB modules did not load"; return 1; }
    for f in /sys/devices/platform/dummy_hcd.*/usb*/authorized_default; do
        echo 0 >"$f" || { fail "$f: the host would take devices by itself"; return 1; }
    done
    make_gadget zerlan 0 && make_gadget keys 1
}
make_gadget() { # NAME N: the device NAME, for controller N
    local g="$gadgets/$1"
    # (idVendor and idProduct: the Linux Foundation's multifunction composite gadget)
    mkdir "$g" && mkdir "$g/strings/0x409" "$g/functions/midi.$1" "$g/configs/c.1" &&
        echo 0x1d6b >"$g/idVendor" && echo 0x0104 >"$g/idProduct" &&
        echo "$1" >"$g/strings/0x409/product" &&
        echo 1 >"$g/functions/midi.$1/in_ports" && echo 1 >"$g/functions/midi.$1/out_ports" &&
        echo "${1}gadget" >"$g/functions/midi.$1/id" &&
        ln -s "$g/functions/midi.$1" "$g/configs/c.1/" &&
        echo "$2" >"/run/gadget-$1" || { fail "the gadget $1 could not be made"; return 1; }
}
# gadget_node NAME: the raw MIDI node of the gadget's card, once it is there.
gadget_node() {
    local card
    card=$(readlink "/proc/asound/${1}gadget") || return 1
    [ -c "/dev/snd/midiC${card#card}D0" ] && echo "/dev/snd/midiC${card#card}D0"
}
# host_device N: the host's side of the device on controller N, once the host sees it.
host_device() {
    local d
    for d in /sys/devices/platform/dummy_hcd."$1"/usb*/*-1; do
        [ -e "$d/authorized" ] && { echo "$d"; return 0; }
    done
    return 1
}
# plug_gadget NAME: the device plugged in: its gadget bound to its controller. Waits up to 10 s
# for the gadget's node (sets gadget_raw) and up to 10 s for the host to see the device.
plug_gadget() {
    local n
    n=$(cat "/run/gadget-$1") || { fail "there is no gadget $1"; return 1; }
    echo "dummy_udc.$n" >"$gadgets/$1/UDC" ||
        { fail "the gadget $1 did not bind to dummy_udc.$n"; return 1; }
    wait_until 100 gadget_node "$1" ||
        { fail "no raw MIDI node of the gadget $1 within 10 s of the plug"; return 1; }
    gadget_raw=$(gadget_node "$1")
    wait_until 100 host_device "$n" || { fail "the host did not see $1 within 10 s"; return 1; }
}
# admit_gadget NAME: the host takes the plugged device; waits up to 10 s for its port.
admit_gadget() {
    local device
    device=$(host_device "$(cat "/run/gadget-$1")") && echo 1 >"$device/authorized" ||
        { fail "the host could not take $1"; return 1; }
    wait_until 100 has_output "$1" "$1 MIDI 1" ||
        { fail "no port \"$1 MIDI 1\" within 10 s of the host taking $1"; return 1; }
}
has_output() { [ -n "$(client_of "$1" "$2" -o)" ]; }
replug_gadget() { plug_gadget "$1" && admit_gadget "$1"; }
# unplug_gadget NAME: the cable pulled: the gadget leaves its controller. Waits up to 10 s for
# the host to let go (its device, card, client and port gone) and for the gadget's card to go.
# The host's device goes last, once its driver has let go of the card: the card's number, and
# with it the sequencer client's number, is then free for the next card.
unplug_gadget() {
    local n
    n=$(cat "/run/gadget-$1") || { fail "there is no gadget $1"; return 1; }
    echo "" >"$gadgets/$1/UDC" || { fail "the gadget $1 did not leave dummy_udc.$n"; return 1; }
    wait_until 100 unplugged "$1" "$n" ||
        { fail "$1 was still there 10 s after the unplug"; return 1; }
}
unplugged() { # NAME N
    ! host_device "$2" && [ ! -e "/proc/asound/$1" ] && [ ! -e "/proc/asound/${1}gadget" ] &&
        [ -z "$(client_of "$1" "$1 MIDI 1")" ]
}

# click_zerlan_before_unplug: the window, on zerlan's entry, sends once, and exactly the message
# reaches zerlan's gadget; sets the caller's entry and node (the gadget's raw MIDI node) and, as
# start_window does, app_pid and window. Fails when the window does not show.
click_zerlan_before_unplug() {
    entry=$(entry_of '^zerlan:zerlan MIDI 1 ') ||
        fail "no single \"zerlan MIDI 1\" entry in dodoraz ports"
    node=$(gadget_node zerlan) || fail "zerlan's gadget has no raw MIDI node"
    start_reader "$node" before
    start_window "$entry" || return 1
    click_send
    await_bytes "$dir/before.raw" 17 "the first click"
    stop "$reader_pid"
    check_raw "$dir/before.raw" "zerlan's gadget ($node) before the unplug"
}

# click_zerlan_after_replug: a click, once zerlan is plugged in again, reaches its gadget (the
# node replug_gadget left in gadget_raw) with exactly the message, and shows no box.
click_zerlan_after_replug() {
    start_reader "$gadget_raw" after
    click_send
    await_bytes "$dir/after.raw" 17 "the click after the replug"
    no_box || fail "an error box appeared after the replug"
    stop "$reader_pid"
    check_raw "$dir/after.raw" "zerlan's gadget ($gadget_raw) after the replug"
}

# ---- the cases

case_ports() {
    begin 1 ports
    start_dump dump
    "$dodoraz" ports >"$dir/ports.out" 2>"$dir/ports.err" || fail "dodoraz ports exited with $?"
    aconnect_list >"$dir/aconnect.out"
    if ! cmp -s "$dir/ports.out" "$dir/aconnect.out"; then
        diff "$dir/aconnect.out" "$dir/ports.out" >"$dir/difference.out"
        fail "dodoraz ports differs from aconnect -o (difference.out: aconnect, then dodoraz)"
    fi
    grep -q 'aseqdump:aseqdump ' "$dir/ports.out" || fail "aseqdump's port is not listed"
    end_case "$(($(wc -l <"$dir/ports.out") - 1)) ports, in aconnect -o's order:" \
        "$(sed -n '2,$s/^[0-9]*\t//p' "$dir/ports.out" | tr '\n' ';')"
}

# send_to NAME WHAT...: dodoraz send --port-name NAME, which must exit 0 within 20 s.
send_to() {
    timeout 20 "$dodoraz" send --settings "$settings" --port-name "$1" \
        >"$dir/send.out" 2>"$dir/send.err"
    local status=$?
    [ "$status" = 0 ] || fail "dodoraz send --port-name \"$1\" exited with $status"
    return "$status"
}

case_aseqdump() {
    begin 2 send-to-aseqdump
    start_dump dump
    send_to aseqdump && wait_until 100 has_sysex "$dir/dump.dump" ||
        fail "aseqdump received nothing within 10 s"
    sleep 0.5
    stop "$dump_pid"
    check_dump_message "$dir/dump.dump" aseqdump
    end_case "dodoraz send --port-name aseqdump: exit 0, one message"
}

case_virmidi() {
    begin 3 send-to-virmidi
    start_reader /dev/snd/midiC0D0 midi
    send_to "VirMIDI 0-0" && await_bytes "$dir/midi.raw" 17 /dev/snd/midiC0D0
    stop "$reader_pid"
    check_raw "$dir/midi.raw" /dev/snd/midiC0D0
    end_case "dodoraz send --port-name \"VirMIDI 0-0\": exit 0, the bytes at /dev/snd/midiC0D0"
}

case_through() {
    begin 4 send-through-midi-through
    start_dump dump 14:0
    send_to "Midi Through" && wait_until 100 has_sysex "$dir/dump.dump" ||
        fail "aseqdump received nothing within 10 s"
    sleep 0.5
    stop "$dump_pid"
    check_dump_message "$dir/dump.dump" "aseqdump -p 14:0" 14:0
    end_case "dodoraz send --port-name \"Midi Through\": exit 0, the message from 14:0 at aseqdump"
}

case_virtual_output() {
    begin 5 virtual-output-connected
    start_dump dump
    local dump_port status own
    dump_port=$(aconnect -o |
        awk '/^client [0-9]+: \047aseqdump\047/ { c = $2; sub(/:$/, "", c); print c ":0" }')
    "$dodoraz" send --settings "$settings" --port 0 --wait-for-port 20 \
        >"$dir/send.out" 2>"$dir/send.err" &
    send_pid=$!
    pids="$send_pid $pids"
    own=""
    wait_until 100 sh -c "aconnect -i | grep -q \"'dodoraz-cli'\"" &&
        own=$(client_of dodoraz-cli "virtual output")
    if [ -z "$own" ]; then
        fail "no client dodoraz-cli with a port \"virtual output\" within 10 s"
    elif ! alive "$send_pid"; then
        fail "dodoraz send ended before anything was connected to its port"
    else
        aconnect "$own" "$dump_port" || fail "aconnect $own $dump_port failed"
    fi
    exit_status "$send_pid" 250
    status=$?
    [ "$status" = 0 ] || fail "dodoraz send --port 0 --wait-for-port 20 exited with $status"
    wait_until 50 has_sysex "$dir/dump.dump" || fail "aseqdump received nothing"
    sleep 0.5
    stop "$dump_pid"
    check_dump_message "$dir/dump.dump" aseqdump "$own"
    end_case "entry 0 ($own) connected to aseqdump ($dump_port) by aconnect:" \
        "exit 0, one message from $own"
}

case_jack_running() {
    begin 6 alsa-beside-jack
    export JACK_DEFAULT_SERVER=guestjack JACK_NO_START_SERVER=1
    jackd --no-realtime -n guestjack -d dummy -r 48000 -p 4096 >"$dir/jackd.log" 2>&1 &
    local jackd_pid=$!
    jack_wait -w -t 30 >"$dir/jack_wait.out" 2>&1 || fail "jackd did not answer within 30 s"
    # A JACK MIDI input that dodoraz would list if it had chosen JACK
    jack_midi_dump >"$dir/jack_midi_dump.out" 2>&1 &
    local receiver_pid=$!
    pids="$receiver_pid"
    wait_until 100 sh -c 'jack_lsp | grep -q "^midi-monitor:input"' ||
        fail "no JACK port midi-monitor:input within 10 s"
    jack_lsp >"$dir/jack_lsp.out" 2>&1
    "$dodoraz" ports >"$dir/ports.out" 2>"$dir/ports.err" || fail "dodoraz ports exited with $?"
    aconnect_list >"$dir/aconnect.out"
    cmp -s "$dir/ports.out" "$dir/aconnect.out" || fail "dodoraz ports is not aconnect -o's list"
    grep -q -e 'system:' -e 'midi-monitor' "$dir/ports.out" && fail "dodoraz ports lists JACK ports"
    stop "$receiver_pid"
    pids=""
    kill -INT "$jackd_pid"
    if ! wait_until 100 gone "$jackd_pid"; then
        fail "jackd did not stop on SIGINT within 10 s"
        stop "$jackd_pid" KILL
    fi
    wait "$jackd_pid" 2>/dev/null
    unset JACK_DEFAULT_SERVER JACK_NO_START_SERVER
    end_case "with jackd -n guestjack running (JACK ports: $(tr '\n' ' ' <"$dir/jack_lsp.out"))," \
        "dodoraz ports lists aconnect -o's $(($(wc -l <"$dir/ports.out") - 1)) ports"
}

case_window_click() {
    begin 7 window-click
    start_dump dump
    local entry
    entry=$(entry_of '^aseqdump:aseqdump ') || fail "no single aseqdump entry in dodoraz ports"
    start_window "$entry" && {
        click_send
        wait_until 100 has_sysex "$dir/dump.dump" ||
            fail "aseqdump received nothing within 10 s of the click"
        sleep 0.5
        no_box || fail "an error box \"$box_title\" appeared"
    }
    stop "$dump_pid"
    check_dump_message "$dir/dump.dump" aseqdump
    end_case "window with stored entry $entry (aseqdump), one click: one message at aseqdump"
}

case_window_replug() {
    begin 8 window-unplug-replug
    # Two receivers of a send gone astray: the first gets what is sent to it or to Midi Through;
    # the second ends the list, and holds the stored entry's number once zerlan and its gadget's
    # f_midi (the two entries before the receivers) have gone.
    start_dump dump 14:0
    local first_pid=$dump_pid entry node
    start_dump last
    click_zerlan_before_unplug || { end_case; return; }

    unplug_gadget zerlan
    "$dodoraz" ports >"$dir/entries-unplugged.out" 2>&1
    case "$(entry_name "$dir/entries-unplugged.out" "$entry")" in
    "aseqdump:aseqdump "*) ;;
    *) fail "entry $entry is not an aseqdump after the unplug" ;;
    esac
    click_send
    if box_within 100; then
        dismiss_box
    else
        fail "no box \"$box_title\" within 10 s of the click on the unplugged port"
    fi
    alive "$app_pid" || fail "the window program ended"

    replug_gadget zerlan
    click_zerlan_after_replug
    stop "$app_pid"
    stop "$first_pid"
    stop "$dump_pid"
    has_sysex "$dir/dump.dump" && fail "aseqdump (direct or through Midi Through) received:" \
        "$(sysex_lines "$dir/dump.dump" | tr '\n' ';')"
    has_sysex "$dir/last.dump" &&
        fail "the last aseqdump received: $(sysex_lines "$dir/last.dump" | tr '\n' ';')"
    end_case "entry $entry (zerlan MIDI 1): a click delivered; unplugged, a click showed the box" \
        "and sent nothing; replugged, the next click delivered"
}

case_cli_replug() {
    begin 9 command-line-replug
    unplug_gadget zerlan
    "$dodoraz" send --settings "$settings" --port-name "zerlan MIDI 1" --wait-for-port 30 \
        >"$dir/send.out" 2>"$dir/send.err" &
    send_pid=$!
    pids="$send_pid $pids"
    # Long enough for it to have found the sequencer without the port
    sleep 2
    alive "$send_pid" || fail "dodoraz send ended before the device was there"
    # dodoraz sends as soon as the port is there: the gadget's node is read before the host
    # takes the device.
    if plug_gadget zerlan; then
        start_reader "$gadget_raw" midi
        admit_gadget zerlan
    fi
    exit_status "$send_pid" 350
    status=$?
    [ "$status" = 0 ] || fail "dodoraz send --wait-for-port 30 exited with $status"
    await_bytes "$dir/midi.raw" 17 "zerlan's gadget"
    stop "$reader_pid"
    check_raw "$dir/midi.raw" "zerlan's gadget ($gadget_raw)"
    end_case "dodoraz send waited, zerlan plugged in: exit 0, the bytes at zerlan's gadget"
}

case_shifted_numbers() {
    begin 10 shifted-numbers
    lsmod | grep -q '^snd_seq_dummy ' || modprobe snd-seq-dummy
    start_dump dump
    local entry node
    entry=$(entry_of '^aseqdump:aseqdump ') || fail "no single aseqdump entry in dodoraz ports"
    mv "$dir/entries.out" "$dir/entries-before.out"
    node=$(gadget_node zerlan) || fail "zerlan's gadget has no raw MIDI node"
    start_reader "$node" midi
    start_window "$entry" || { end_case; return; }
    rmmod snd-seq-dummy || fail "rmmod snd-seq-dummy failed"
    # The shift: the entry above the stored one was zerlan's, and aseqdump now has its number.
    "$dodoraz" ports >"$dir/entries-after.out" 2>&1
    local above=$((entry - 1))
    case "$(entry_name "$dir/entries-before.out" "$above")" in
    "zerlan:zerlan MIDI 1 "*) ;;
    *) fail "entry $above was not zerlan MIDI 1 before Midi Through went" ;;
    esac
    case "$(entry_name "$dir/entries-after.out" "$above")" in
    "aseqdump:aseqdump "*) ;;
    *) fail "entry $above is not aseqdump after Midi Through went" ;;
    esac
    xdotool windowfocus --sync "$window" && xdotool key Up || fail "xdotool could not press Up"
    sleep 0.5
    click_send
    await_bytes "$dir/midi.raw" 17 "the click after Up"
    no_box || fail "an error box appeared"
    stop "$reader_pid"
    check_raw "$dir/midi.raw" "zerlan's gadget ($node)"
    stop "$app_pid"
    stop "$dump_pid"
    has_sysex "$dir/dump.dump" &&
        fail "aseqdump received: $(sysex_lines "$dir/dump.dump" | tr '\n' ';')"
    end_case "stored entry $entry (aseqdump); Midi Through removed, Up, click: the bytes at" \
        "zerlan's gadget, nothing at aseqdump (now entry $above)"
}

case_renumbered() {
    begin 11 replug-under-another-number
    # Midi Through again (the case before removed it), for a send gone astray
    lsmod | grep -q '^snd_seq_dummy ' || modprobe snd-seq-dummy ||
        fail "modprobe snd-seq-dummy failed"
    start_dump dump 14:0
    local entry node old taken new keys_pid
    old=$(client_of zerlan "zerlan MIDI 1" -o)
    click_zerlan_before_unplug || { end_case; return; }

    unplug_gadget zerlan
    # Another device plugged in meanwhile gets the card, and so the client number, zerlan had.
    replug_gadget keys
    taken=$(client_of keys "keys MIDI 1" -o)
    [ -n "$old" ] && [ "$taken" = "$old" ] ||
        fail "keys came as \"$taken\", not under zerlan's former \"$old\""
    start_reader "$gadget_raw" keys
    keys_pid=$reader_pid
    click_send
    if box_within 100; then
        dismiss_box
    else
        fail "no box \"$box_title\" within 10 s of the click while keys had zerlan's number"
    fi

    replug_gadget zerlan
    new=$(client_of zerlan "zerlan MIDI 1" -o)
    [ -n "$new" ] && [ "$new" != "$old" ] ||
        fail "zerlan came back as \"$new\", expected under another number than $old"
    click_zerlan_after_replug
    stop "$keys_pid"
    [ -s "$dir/keys.raw" ] && fail "keys' gadget read \"$(hex_of "$dir/keys.raw")\""
    stop "$app_pid"
    stop "$dump_pid"
    has_sysex "$dir/dump.dump" && fail "aseqdump (direct or through Midi Through) received:" \
        "$(sysex_lines "$dir/dump.dump" | tr '\n' ';')"
    unplug_gadget keys
    end_case "entry $entry (zerlan MIDI 1 at $old): a click delivered; unplugged, keys took" \
        "$old, a click showed the box and keys read nothing; zerlan back at $new, the next" \
        "click delivered to it"
}

run_cases() {
    expected=$("$dodoraz" show --settings "$settings" | head -n 1)
    echo "GUEST expected $expected"
    modprobe snd-seq-dummy && modprobe snd-virmidi || echo "GUEST modprobe failed"
    # The X server for the window cases, starting while the command line cases run
    Xvfb :1 -screen 0 1024x768x24 -nolisten tcp -noreset >/tmp/xvfb.log 2>&1 &
    xvfb_pid=$!
    # zerlan, plugged in from the start (as case 0: the host reports its failures)
    case_name=setup
    setup_usb && replug_gadget zerlan || diagnose
    case_ports
    case_aseqdump
    case_virmidi
    case_through
    case_virtual_output
    case_jack_running
    if wait_until 300 x_answers; then
        case_window_click
        case_window_replug
        case_cli_replug
        case_shifted_numbers
        case_renumbered
    else
        echo "GUEST Xvfb did not answer within 30 s"
        cat /tmp/xvfb.log
        case_cli_replug
    fi
    stop "$xvfb_pid"
}

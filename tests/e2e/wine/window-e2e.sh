#!/usr/bin/env bash
# The utility's window end to end: zavezudoz.exe under wine, on a wine desktop of its own in an X
# server of its own, driven by real input events (xdotool) and read by the probe (the window's
# controls, through the system's messages), the settings file beside the program and the byte log
# of the sequencer stand-in under wine's MIDI driver.
#   window-e2e.sh PREFIX EXE PROBE SEQSTUB WORKDIR CASE...
# Cases: layout keys send errors interrupted session minimised widths regional. Each case starts the program afresh in
# a folder of its own under WORKDIR; every wait has a limit. A failed check prints the probe's view
# of the window, a screenshot and wine's output. Ends with "N passed, M failed".
set -uo pipefail
prefix="$(realpath -m "$1")" exe="$(realpath "$2")" probe_exe="$(realpath "$3")"
seqstub="$(realpath "$4")" workdir="$(realpath -m "$5")"
shift 5
export WINEPREFIX="$prefix" WINEDEBUG="${WINEDEBUG:--all}" LC_ALL=C.UTF-8
# No .NET or HTML engine dialogs; ALSA's MIDI driver (a sound server would have no MIDI ports).
export WINEDLLOVERRIDES="mscoree,mshtml,winepulse.drv="
unset LD_PRELOAD

passed=0 failed=0
case_name="" case_dir="" desktop="" case_failed=0
xvfb_pid="" xvfb_log=""

note() { echo "[$case_name] $*"; }

# --- the X server -------------------------------------------------------------------------------
start_x() {
  # Files of this run alone: other runs of this script may start their servers at the same time.
  local fifo="$workdir/xvfb-$$.display"
  xvfb_log="$workdir/xvfb-$$.log"
  rm -f "$fifo"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$fifo" >"$xvfb_log" 2>&1 &
  xvfb_pid=$!
  local n
  for n in $(seq 1 100); do
    [ -s "$fifo" ] && break
    sleep 0.1
  done
  if ! [ -s "$fifo" ]; then
    echo "Xvfb did not start within 10 s:"; cat "$xvfb_log"; exit 1
  fi
  export DISPLAY=":$(head -1 "$fifo" | tr -d '[:space:]')"
  echo "X server $DISPLAY (pid $xvfb_pid)"
}

stop_x() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=""
}
trap stop_x EXIT

# --- the program and the probe -------------------------------------------------------------------
windows_path() { echo "Z:${1//\//\\}"; }

# probe COMMAND [ARGUMENTS...]: the probe on the case's desktop; its lines on stdout.
probe() {
  timeout 60 wine "$probe_exe" "$desktop" "$@" 2>>"$case_dir/probe.err"
}

# probe_plain COMMAND [ARGUMENTS...]: the probe's commands that need no window.
probe_plain() {
  timeout 60 wine "$probe_exe" - "$@" 2>>"$case_dir/probe.err"
}

# launch PORTS [REFUSED [START...]]: the program on a new wine desktop, with the stand-in's ports.
# START replaces the plain start (for example "start /min").
launch() {
  local ports="$1" refused="${2:-}"
  shift 2 2>/dev/null || shift $#
  desktop="dodoraz-$case_name-$$"
  home=""
  (
    cd "$case_dir" || exit 1
    export LD_PRELOAD="$seqstub" SEQSTUB_LOG="$case_dir/seq.log" SEQSTUB_PORTS="$ports"
    [ -n "$refused" ] && export SEQSTUB_REFUSE="$refused"
    exec wine explorer "/desktop=$desktop,1024x768" "$@" "$(windows_path "$case_dir/zavezudoz.exe")"
  ) >"$case_dir/wine.log" 2>&1 &
}

# The X window of the case's wine desktop, focused anew.
focus_desktop() {
  local window="" n root
  for n in $(seq 1 50); do
    window=$(xdotool search --name "^$desktop - Wine desktop\$" 2>/dev/null | head -1)
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { check "the wine desktop's X window" "found" "missing"; return; }
  root=$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
  xdotool windowfocus "$root"
  xdotool windowfocus --sync "$window"
}

# Keys reach the window under the pointer: in a wine desktop the X server hands them to the X
# window of the Windows window beneath it. So the pointer rests on a label of the main window
# (or, for a box, on the box) while keys are typed.
home=""
pointer_home() {
  [ -n "$home" ] || home=$(probe center Label6)
  xdotool mousemove $home
}

keys() {
  focus_desktop
  pointer_home
  xdotool key --delay 60 "$@"
  sleep 0.3
}

type_text() {
  focus_desktop
  pointer_home
  xdotool type --delay 90 "$1"
  sleep 0.3
}

# click CONTROL BUTTON [REPEAT]: the mouse over the control's centre, the button pressed there.
click() {
  local at
  at=$(probe center "$1") || { check "place of $1" "known" "unknown"; return; }
  xdotool mousemove $at click --repeat "${3:-1}" --delay 80 "$2"
}

# --- reading the window --------------------------------------------------------------------------
dump() { probe dump >"$case_dir/dump.txt" || true; }

# value CONTROL KEY: from the last dump ("window" and "application" name the window's lines).
value() {
  local row
  case "$1" in
    window | application | focus) row=$(grep "^$1 " "$case_dir/dump.txt") ;;
    *) row=$(grep "^control $1 " "$case_dir/dump.txt") ;;
  esac
  [ "$1" = focus ] && { echo "${row#focus }"; return; }
  if [[ "$row" =~ (^| )$2=\"([^\"]*)\" ]]; then
    echo "${BASH_REMATCH[2]}"
  elif [[ "$row" =~ (^| )$2=([^ ]*) ]]; then
    echo "${BASH_REMATCH[2]}"
  fi
}

# check WHAT EXPECTED ACTUAL
check() {
  if [ "$2" == "$3" ]; then
    return 0
  fi
  note "FAILED: $1: expected \"$2\", got \"$3\""
  case_failed=1
}

# expect_value CONTROL KEY EXPECTED, from a fresh dump.
expect_value() {
  dump
  check "$1 $2" "$3" "$(value "$1" "$2")"
}

# wait_value CONTROL KEY EXPECTED [SECONDS]: until the dump shows it (a key's effect may lag).
wait_value() {
  local limit=$((${4:-5} * 5)) n
  for n in $(seq 1 "$limit"); do
    dump
    [ "$(value "$1" "$2")" == "$3" ] && return 0
    sleep 0.2
  done
  check "$1 $2 within ${4:-5} s" "$3" "$(value "$1" "$2")"
}

# dropped LIST: "OPEN WIDTH ROWS" of the list's opened list.
dropped() {
  local row
  row=$(probe dropped "$1")
  if [[ "$row" =~ dropped=([01]).*list=[0-9-]+,[0-9-]+,([0-9]+)x[0-9]+.*rows=([0-9]+) ]]; then
    echo "${BASH_REMATCH[1]} ${BASH_REMATCH[2]} ${BASH_REMATCH[3]}"
  else
    echo "unreadable: $row"
  fi
}

# The lines of the stand-in's log that carry bytes to a port.
sent() { grep -v '^#' "$case_dir/seq.log" 2>/dev/null; }
sent_count() { sent | wc -l; }
# wait_sent N: until the stand-in has logged N messages (at most 5 s).
wait_sent() {
  local n
  for n in $(seq 1 25); do
    [ "$(sent_count)" -ge "$1" ] && return 0
    sleep 0.2
  done
}

settings_file() { tr -d '\r' <"$case_dir/zavezudoz.INI" 2>/dev/null; }

# expect_box TEXT: the error box is there with that text, the application's title, the stop icon
# and one OK button, and active; Enter, typed with the pointer on the box, closes it.
expect_box() {
  local box handle
  box=$(probe wait-box 10000) || { check "an error box" "shown" "none"; return; }
  handle=$(grep '^box handle' <<<"$box")
  check "box title" 'box title="dodoraz - Configuration Utility"' "$(grep '^box title' <<<"$box")"
  check "box text" "box text=\"$1\"" "$(grep '^box text' <<<"$box")"
  check "box icon" "box icon=1" "$(grep '^box icon' <<<"$box")"
  check "box buttons" "box buttons=OK" "$(grep '^box buttons' <<<"$box")"
  check "box active" "" "$(grep '^box inactive' <<<"$box")"
  focus_desktop
  xdotool mousemove $(sed -n 's/^box button at //p' <<<"$box") key Return
  local n
  for n in $(seq 1 25); do
    [ "$(probe wait-box 0 2>/dev/null | grep '^box handle')" != "$handle" ] && return 0
    sleep 0.2
  done
  check "the box closed by Enter" "closed" "still shown"
}

# The program's message boxes shown now, and the window's and its taskbar entry's state.
boxes_now() { probe boxes 2>/dev/null; }
box_count() { boxes_now | sed -n 's/^boxes //p'; }
window_state() { boxes_now | sed -n 's/^main visible=\([01]\).* app iconic=\([01]\).*/visible=\1 iconic=\2/p'; }
no_crash() { check "no crash" "" "$(grep -i 'page fault\|unhandled' "$case_dir/wine.log")"; }

# The error box's rule for a text: a full stop after a last character above ".".
box_text() {
  local t="$1"
  [ -n "$t" ] && [[ ! "${t: -1}" =~ [[:space:]\!\"#\$%\&\'\(\)\*+,-.] ]] && t="$t."
  echo "$t"
}

# --- each case ------------------------------------------------------------------------------------
begin() {
  case_name="$1" case_failed=0
  case_dir="$workdir/$case_name"
  rm -rf "$case_dir"
  mkdir -p "$case_dir"
  cp "$exe" "$case_dir/zavezudoz.exe"
  : >"$case_dir/probe.err"
}

# Waits for the program to end by itself (LIMIT seconds); ends it when it does not.
wait_end() {
  probe wait-gone "$((${1:-10} * 1000))" >/dev/null && return 0
  check "the program ended within ${1:-10} s" "ended" "still running"
  probe kill >/dev/null
  probe wait-gone 10000 >/dev/null
}

finish() {
  if [ "$case_failed" -ne 0 ]; then
    note "the probe's view of the window:"
    probe dump 2>&1 | sed "s/^/[$case_name]   /"
    probe wait-box 0 2>/dev/null | sed "s/^/[$case_name]   /"
    if xwd -root -silent >"$case_dir/screen.xwd" 2>/dev/null; then
      command -v convert >/dev/null && convert "$case_dir/screen.xwd" "$case_dir/screen.png" 2>/dev/null
      note "screenshot: $case_dir/screen.xwd (an open owner-drawn list shows black there)"
    fi
    note "wine's output ($case_dir/wine.log), last lines:"
    grep -v '^ALSA lib' "$case_dir/wine.log" | tail -20 | sed "s/^/[$case_name]   /"
    note "stand-in's log: $case_dir/seq.log; probe's errors: $case_dir/probe.err"
  fi
  # The program may still run after a failure: ended by the probe, never left behind.
  if probe wait-window 0 >/dev/null 2>&1 || probe wait-box 0 >/dev/null 2>&1; then
    probe kill >/dev/null 2>&1
    probe wait-gone 10000 >/dev/null 2>&1
  fi
  if [ "$case_failed" -eq 0 ]; then
    passed=$((passed + 1))
    note "passed"
  else
    failed=$((failed + 1))
    note "failed"
  fi
}

ready() {
  probe wait-window 30000 >/dev/null || check "the main window shown within 30 s" "shown" "not shown"
}

# The window as its form describes it, at 96 dots per inch, with no settings file: its
# properties, every control's place, size, texts and lists, the values of a first start, the tab
# order; then it is closed with the keyboard's close command and writes the file.
case_layout() {
  begin layout
  launch "Zerlan:Zerlan MIDI 1|Synth:Other Synth"
  ready
  dump
  check "caption" "zerlan Settings utility" "$(value window caption)"
  check "client area" "315x332" "$(value window client)"
  check "dpi" "96" "$(value window dpi)"
  check "stays on top" "1" "$(value window topmost)"
  check "fixed frame" "0" "$(value window sizable)"
  check "no maximise" "0" "$(value window maximizebox)"
  check "minimise" "1" "$(value window minimizebox)"
  check "window menu" "1" "$(value window sysmenu)"
  check "taskbar entry's title" "dodoraz - Configuration Utility" "$(value application title)"
  # Centred on the screen.
  local rect screen
  rect=$(value window rect) screen=$(value window screen)
  local x=${rect%%,*} rest=${rect#*,}
  local y=${rest%%,*} size=${rest#*,}
  local w=${size%x*} h=${size#*x} sw=${screen%x*} sh=${screen#*x}
  check "centred horizontally" "$(((sw - w) / 2))" "$x"
  check "centred vertically" "$(((sh - h) / 2))" "$y"

  # Places and sizes of the controls with a size of their own.
  local row
  for row in "MIDIOutCombo 116,12,189x20" "ModeCBox 56,40,249x22" "SRBar 4,96,309x37" \
    "RCBox 144,136,161x22" "MCBox 144,168,161x22" "P1Box 144,200,161x22" \
    "P2Box 144,228,161x22" "P3Box 144,256,161x22" "SendBtn 12,296,293x25"; do
    check "${row% *} place" "${row#* }" "$(value "${row% *}" rect)"
  done
  # Labels at their places, as large as their text in the label font.
  for row in "Label2 12,12" "Label3 12,40" "Label6 12,76" "Label1 12,136" "Label5 12,168" \
    "Label9 12,204" "Label10 12,232" "Label11 12,260"; do
    local name=${row% *} text size
    text=$(value "$name" text)
    size=$(probe_plain textsize "MS Sans Serif" 13 204 "$text")
    check "$name place and size" "${row#* },$size" "$(value "$name" rect)"
  done
  check "Label2 text" "MIDI Output port:" "$(value Label2 text)"
  check "Label3 text" "Mode: " "$(value Label3 text)"
  check "Label6 text" "Scanrate:" "$(value Label6 text)"
  check "Label1 text" "Velocity curve:" "$(value Label1 text)"
  check "Label5 text" "MIDI channel:" "$(value Label5 text)"
  check "Label9 text" "Pot1 MIDI controller:" "$(value Label9 text)"
  check "Label10 text" "Pot2 MIDI controller:" "$(value Label10 text)"
  check "Label11 text" "Pot3 MIDI controller:" "$(value Label11 text)"
  # The timing text of a first start (position 1), right-aligned at 304 in the window font.
  local timing="7000.80 uS / 142.84 Hz" tsize
  tsize=$(probe_plain textsize Tahoma 12 0 "$timing")
  check "SRLabel text" "$timing" "$(value SRLabel text)"
  check "SRLabel place" "$((304 - ${tsize%x*})),76,$tsize" "$(value SRLabel rect)"
  check "SendBtn caption" "Send Configuration!" "$(value SendBtn text)"

  # The lists: kinds, rows, 8 rows when open, the values of a first start.
  check "port list draws its rows" "1" "$(value MIDIOutCombo ownerdraw)"
  check "port list row height" "14" "$(value MIDIOutCombo row)"
  check "port list entries" "3" "$(value MIDIOutCombo count)"
  check "port list first entry chosen" "0" "$(value MIDIOutCombo selected)"
  check "mode list can be typed into" "2" "$(value ModeCBox style)"
  for name in MIDIOutCombo ModeCBox RCBox MCBox P1Box P2Box P3Box; do
    check "$name shows 8 rows when open" "8" "$(value $name minvisible)"
    [ $name != ModeCBox ] && [ $name != MIDIOutCombo ] &&
      check "$name cannot be typed into" "3" "$(value $name style)"
  done
  check "ModeCBox entries" $'Changeover key contacts\nParallel key contacts\nChangeover stop contacts (since 3.2018)' \
    "$(probe entries ModeCBox)"
  check "RCBox entries" $'Curve 0 (Linear)\nCurve 1 (Logarithmic)\nCurve 2 (Exponential)\nCurve 3 (S-type)\nCurve 4 (N-type)\nCurve 5 (Custom1)\nCurve 6 (Custom2)\nCurve 7 (Custom3)\n\nx' \
    "$(probe entries RCBox; echo x)" # the ninth entry is blank
  check "MCBox entries" "$(seq 1 16)" "$(probe entries MCBox)"
  local p1
  p1=$(probe entries P1Box)
  check "P1Box entry count" "128" "$(wc -l <<<"$p1")"
  check "P1Box entries 0, 3, 15, 65, 127" \
    $'0:Bank select\n3:\n15:Sider 2 (coarse)\n65:Portamento  on/off\n127:Poly operation' \
    "$(sed -n '1p;4p;16p;66p;128p' <<<"$p1")"
  check "P2Box holds the same list" "$p1" "$(probe entries P2Box)"
  check "P3Box holds the same list" "$p1" "$(probe entries P3Box)"
  check "ModeCBox value" "0" "$(value ModeCBox selected)"
  check "ModeCBox field" "Changeover key contacts" "$(value ModeCBox text)"
  check "SRBar position" "1" "$(value SRBar position)"
  check "SRBar range" "0-16383" "$(value SRBar min)-$(value SRBar max)"
  check "SRBar steps" "1 1" "$(value SRBar line) $(value SRBar page)"
  check "SRBar marks at its two ends" "2" "$(value SRBar ticks)"
  check "RCBox value" "0" "$(value RCBox selected)"
  check "MCBox value" "0" "$(value MCBox selected)"
  check "P1Box value" "7" "$(value P1Box selected)"
  check "P2Box value" "8" "$(value P2Box selected)"
  check "P3Box value" "9" "$(value P3Box selected)"
  check "no tab stop on the labels and the button" "0 0" "$(value Label2 tabstop) $(value SendBtn tabstop)"

  # Tool tips while the pointer rests on the port list and on the slider.
  local at
  at=$(probe center MIDIOutCombo)
  xdotool mousemove $at
  check "port list's tool tip" 'tooltip="Use only HARDWARE ports!"' "$(probe tooltip 5000)"
  at=$(probe center SRBar)
  xdotool mousemove $at
  sleep 0.5 # the first tip goes as the pointer leaves its control
  check "slider's tool tip" \
    'tooltip="Drag slider to set Scanrate,  use arrow keys or buttons for fine adjustment"' \
    "$(probe tooltip 5000)"
  xdotool mousemove 5 5

  # Tab order: eight controls, the mode list last, and round again; Shift+Tab back.
  check "focus at the start" "MIDIOutCombo" "$(value focus)"
  local order="" step
  for step in 1 2 3 4 5 6 7 8; do
    keys Tab
    dump
    order="$order $(value focus)"
  done
  check "Tab order" " SRBar RCBox MCBox P1Box P2Box P3Box ModeCBox MIDIOutCombo" "$order"
  keys shift+Tab
  wait_value focus "" "ModeCBox"

  # The keyboard's close command writes the settings of a first start.
  keys alt+F4
  wait_end 10
  check "settings file after a first start" \
    $'[MIDI I/O]\nMIDIOutIDX=0\n[Settings]\nScanmatrix Type=0\nScanrate=1\nResponse Curve=0\nMIDI Channel=0\nPot1 Controller=7\nPot2 Controller=8\nPot3 Controller=9' \
    "$(settings_file)"
  finish
}

# Keys on the slider and the lists, typing the beginning of entries, the port switch on every
# step; the close writes the values, and the next start reads them back.
case_keys() {
  begin keys
  launch "Zerlan:Zerlan MIDI 1|Synth:Other Synth"
  ready
  keys Tab
  wait_value focus "" "SRBar"
  # Right, Down, Page Down towards 16383, one position each; Home and End to the ends.
  local row
  for row in "Right 2 7000.40 uS / 142.85 Hz" "Down 3 7000.00 uS / 142.86 Hz" \
    "Left 2 7000.40 uS / 142.85 Hz" "Up 1 7000.80 uS / 142.84 Hz" \
    "Next 2 7000.40 uS / 142.85 Hz" "Prior 1 7000.80 uS / 142.84 Hz" \
    "End 16383 448.00 uS / 2232.14 Hz" "Home 0 7001.20 uS / 142.83 Hz"; do
    read -r key position text <<<"$row"
    keys "$key"
    wait_value SRBar position "$position"
    check "timing text at $position" "$text" "$(value SRLabel text)"
  done
  # A click on the track beside the thumb moves it by one position.
  local at
  at=$(probe center SRBar)
  xdotool mousemove $at click 1
  wait_value SRBar position 1
  check "timing text at 1" "7000.80 uS / 142.84 Hz" "$(value SRLabel text)"
  # The wheel over the focused slider, one position a notch: towards the user (down) as Down does.
  keys Tab shift+Tab
  xdotool mousemove $at click 5
  wait_value SRBar position 2
  xdotool click 4 click 4
  wait_value SRBar position 0
  keys End
  wait_value SRBar position 16383

  # The channel list: arrows step, typing "16" selects "16", not "1" then "6".
  keys Tab Tab
  wait_value focus "" "MCBox"
  keys Down
  wait_value MCBox selected 1
  keys Up
  wait_value MCBox selected 0
  type_text "16"
  wait_value MCBox selected 15
  check "MCBox shows" "16" "$(value MCBox text)"
  # The curve list: a beginning with a blank; End reaches the blank ninth entry.
  keys shift+Tab
  type_text "curve 5"
  wait_value RCBox selected 5
  keys End
  wait_value RCBox selected 8
  check "the blank curve shows nothing" "" "$(value RCBox text)"
  # A controller by its number and colon, past entries that begin alike.
  keys Tab Tab
  type_text "65:"
  wait_value P1Box selected 65
  keys Tab Tab
  type_text "120"
  wait_value P3Box selected 120
  # The mode list completes typed text to an entry, the rest marked for what is typed next.
  keys Tab
  wait_value focus "" "ModeCBox"
  type_text "par"
  wait_value ModeCBox selected 1
  check "mode field completed" "Parallel key contacts" "$(value ModeCBox text)"
  check "completion marked" "3-21" "$(value ModeCBox marked)"
  type_text "x" # replaces the marked rest of the entry's own spelling
  wait_value ModeCBox text "Parx"
  check "typed text that is no entry selects none" "-1" "$(value ModeCBox selected)"
  keys BackSpace BackSpace BackSpace BackSpace
  type_text "changeover s"
  wait_value ModeCBox selected 2
  check "mode field completed" "Changeover stop contacts (since 3.2018)" "$(value ModeCBox text)"

  # The port list: every step and every typed beginning switches the port at once.
  keys Tab
  wait_value focus "" "MIDIOutCombo"
  local opens
  opens=$(grep -c '^# connect' "$case_dir/seq.log")
  keys Down
  wait_value MIDIOutCombo selected 1
  type_text "s"
  wait_value MIDIOutCombo selected 2
  local n
  for n in $(seq 1 25); do
    [ "$(grep -c '^# connect' "$case_dir/seq.log")" -ge $((opens + 2)) ] && break
    sleep 0.2
  done
  check "ports opened by the two steps" "$((opens + 2))" "$(grep -c '^# connect' "$case_dir/seq.log")"
  check "the last port opened (Synth)" "129:0" \
    "$(grep '^# connect' "$case_dir/seq.log" | tail -1 | sed 's/.*> //')"
  check "nothing sent by the lists" "0" "$(sent_count)"

  keys alt+F4
  wait_end 10
  local stored=$'[MIDI I/O]\nMIDIOutIDX=2\n[Settings]\nScanmatrix Type=2\nScanrate=16383\nResponse Curve=8\nMIDI Channel=15\nPot1 Controller=65\nPot2 Controller=8\nPot3 Controller=120'
  check "settings file written at the close" "$stored" "$(settings_file)"

  # The next start reads them.
  launch "Zerlan:Zerlan MIDI 1|Synth:Other Synth"
  ready
  dump
  check "read: port" "2" "$(value MIDIOutCombo selected)"
  check "read: mode" "2 Changeover stop contacts (since 3.2018)" \
    "$(value ModeCBox selected) $(value ModeCBox text)"
  check "read: slider" "16383" "$(value SRBar position)"
  check "read: timing text" "448.00 uS / 2232.14 Hz" "$(value SRLabel text)"
  check "read: lists" "8 15 65 8 120" "$(value RCBox selected) $(value MCBox selected) $(value P1Box selected) $(value P2Box selected) $(value P3Box selected)"
  check "read: the stored port opened" "129:0" "$(grep '^# connect' "$case_dir/seq.log" | tail -1 | sed 's/.*> //')"
  probe close >/dev/null
  wait_end 10
  check "settings file unchanged by a close without changes" "$stored" "$(settings_file)"
  finish
}

# The send on each mouse button: the 17 bytes at the chosen port, "Done!" and back; a double click
# sends twice; no key sends.
case_send() {
  begin send
  printf '[MIDI I/O]\r\nMIDIOutIDX=1\r\n[Settings]\r\nScanmatrix Type=2\r\nScanrate=8192\r\nResponse Curve=8\r\nMIDI Channel=15\r\nPot1 Controller=0\r\nPot2 Controller=64\r\nPot3 Controller=127\r\n' \
    >"$case_dir/zavezudoz.INI"
  launch "Zerlan:Zerlan MIDI 1|Synth:Other Synth"
  ready
  expect_value SRLabel text "3724.40 uS / 268.50 Hz"
  local message=$'0\tZerlan:Zerlan MIDI 1\tf0 00 21 7f 12 00 02 3f 7f 08 0f 00 00 40 7f 00 f7'
  local button count=0
  for button in 1 2 3; do
    # The caption's texts during the press, watched from before it.
    probe watch SendBtn 2500 >"$case_dir/watch$button.txt" &
    local watcher=$! n
    for n in $(seq 1 50); do
      [ -s "$case_dir/watch$button.txt" ] && break
      sleep 0.1
    done
    click SendBtn $button
    count=$((count + 1))
    wait $watcher
    check "caption during the send with button $button" \
      $'text="Send Configuration!"\ntext="Done!"\ntext="Send Configuration!"' \
      "$(cat "$case_dir/watch$button.txt")"
    wait_sent $count
    check "bytes sent by button $button" "$message" "$(sent | tail -1)"
    check "messages after button $button" "$count" "$(sent_count)"
  done
  dump
  check "the button took no focus" "MIDIOutCombo" "$(value focus)"
  # A double click is two presses.
  click SendBtn 1 2
  count=$((count + 2))
  wait_sent $count
  check "messages after a double click" "$count" "$(sent_count)"
  wait_value SendBtn text "Send Configuration!"
  # No key sends: Enter and the blank on the focused lists.
  keys Return space Tab Return space
  sleep 1
  check "messages after keys" "$count" "$(sent_count)"
  # A changed list reaches the device with the next send only.
  keys Tab Tab
  wait_value focus "" "MCBox"
  keys Up
  wait_value MCBox selected 14
  check "nothing sent by a list" "$count" "$(sent_count)"
  click SendBtn 1
  wait_sent $((count + 1))
  check "the next send carries the channel" \
    $'0\tZerlan:Zerlan MIDI 1\tf0 00 21 7f 12 00 02 3f 7f 08 0e 00 00 40 7f 00 f7' "$(sent | tail -1)"
  count=$((count + 1))
  # Another program posts the message number the window wakes itself with, carrying numbers of
  # its own: nothing happens, and the next send goes out.
  probe post-app 0 >/dev/null
  probe post-app 305419896 >/dev/null
  sleep 0.5
  check "still there after foreign messages" "window ready" "$(probe wait-window 2000 2>&1)"
  click SendBtn 1
  wait_sent $((count + 1))
  check "messages after foreign messages" "$((count + 1))" "$(sent_count)"
  check "no crash" "" "$(grep -i 'page fault\|unhandled' "$case_dir/wine.log")"
  probe close >/dev/null
  wait_end 10
  finish
}

# Errors reach the user in the error box: no device at all, a device that refuses to open, a stored
# port past the end of the list.
# system_text VARIABLE CODE EXPECTED: into VARIABLE, the system's text for a MIDI error code as an
# error box shows it, checked against the text the system is known to give (in this shell, so
# that a failed check counts).
system_text() {
  local text status
  text=$(probe_plain midi-error "$2")
  status=$?
  text=$(box_text "$text")
  check "the system's text for MIDI error $2 (probe's exit $status)" "$3" "$text"
  printf -v "$1" '%s' "$text"
}

# ends_from_start_box PROBE_COMMAND...: the program started with no device, its start's error box
# open, ended by the probe's commands: it ends without showing its window, writing or crashing.
ends_from_start_box() {
  rm -f "$case_dir/zavezudoz.INI"
  launch ""
  probe wait-box 10000 >/dev/null || check "an error box at the start" "shown" "none"
  local command
  for command in "$@"; do
    probe "$command" >/dev/null
  done
  wait_end 10
  check "no settings file written" "no file" "$([ -e "$case_dir/zavezudoz.INI" ] && echo file || echo 'no file')"
  check "no crash" "" "$(grep -i 'page fault\|unhandled' "$case_dir/wine.log")"
}

case_errors() {
  begin errors
  local bad_id no_port
  system_text bad_id 2 "A device ID has been used that is out of range for your system."
  system_text no_port 5 "The specified device handle is invalid." # a send on no port
  # No device: the port list is empty; creating and showing the window each ask for a port that
  # does not exist, and the send on no port fails with the system's text; the window still shows
  # and works.
  note "no device"
  launch ""
  expect_box "$bad_id"
  expect_box "$bad_id"
  ready
  expect_value MIDIOutCombo count 0
  # Its opened list, empty, is as high as 8 rows: the height the window gives it as it opens.
  keys alt+Down
  check "empty port list opened: open, width, rows" "1 189 8" "$(dropped MIDIOutCombo)"
  keys Escape
  check "empty port list closed" "0" "$(dropped MIDIOutCombo | cut -d' ' -f1)"
  click SendBtn 1
  expect_box "$no_port"
  expect_value SendBtn text "Send Configuration!"
  check "nothing sent" "0" "$(sent_count)"
  probe close >/dev/null
  wait_end 10

  # Ended from outside while the start's error box is open, as the system's task list does: every
  # window of the program is asked to close. The program ends; the window it never showed writes
  # nothing and shows no further box.
  note "closed while the start's box is open"
  ends_from_start_box close-all

  # The session ends while the start's error box is open: once the box is closed, the program ends
  # without showing its window or writing.
  note "the session ends while the start's box is open"
  ends_from_start_box end-session box-ok

  # A device that refuses to open: picking it shows nothing; the send on no port shows the
  # system's text.
  note "a device that refuses to open"
  printf '[MIDI I/O]\r\nMIDIOutIDX=1\r\n' >"$case_dir/zavezudoz.INI"
  : >"$case_dir/seq.log"
  launch "Busy:Held Port" "Busy:Held Port"
  ready
  check "a box at the start" "none" "$(probe wait-box 1000 >/dev/null 2>&1 && echo shown || echo none)"
  click SendBtn 1
  expect_box "$no_port"
  expect_value SendBtn text "Send Configuration!"
  check "nothing sent" "0" "$(sent_count)"
  probe close >/dev/null
  wait_end 10

  # A stored port past the end of the list: the switch at the show fails with the system's text.
  note "a stored port past the end of the list"
  printf '[MIDI I/O]\r\nMIDIOutIDX=7\r\n' >"$case_dir/zavezudoz.INI"
  : >"$case_dir/seq.log"
  launch "Zerlan:Zerlan MIDI 1"
  expect_box "$bad_id"
  ready
  expect_value MIDIOutCombo selected -1
  # No port is open: the send on no port fails with the system's text.
  click SendBtn 1
  expect_box "$no_port"
  expect_value SendBtn text "Send Configuration!"
  check "nothing sent" "0" "$(sent_count)"
  probe close >/dev/null
  wait_end 10
  finish
}

# Messages that come while one of the program's error boxes is open: a restore, a minimise, a
# second close, the session's end. One box at a time, and the window shows only once its start is
# done.
case_interrupted() {
  begin interrupted
  note "restored while the start's box is open"
  launch "" "" start /min
  probe wait-box 10000 >/dev/null || check "FormCreate's box" "shown" "none"
  probe restore >/dev/null
  sleep 1.5
  check "one box" "1" "$(box_count)"
  probe box-ok >/dev/null
  sleep 1.5
  # Wine leaves a disabled taskbar entry minimised; the window then waits with it.
  local state
  state=$(window_state)
  check "the window shown with its taskbar entry, or waiting with it" "ok" \
    "$([ "$state" = "visible=1 iconic=0" ] || [ "$state" = "visible=0 iconic=1" ] && echo ok || echo "$state")"
  [ "$state" = "visible=0 iconic=1" ] && probe restore >/dev/null
  expect_box "$(box_text "$(probe_plain midi-error 2)")" # FormShow: no port with that number
  ready
  check "no box left" "0" "$(box_count)"
  probe close >/dev/null
  wait_end 10
  no_crash

  note "restored while the show's box is open"
  printf '[MIDI I/O]\r\nMIDIOutIDX=7\r\n' >"$case_dir/zavezudoz.INI"
  launch "Zerlan:Zerlan MIDI 1"
  probe wait-box 10000 >/dev/null || check "FormShow's box" "shown" "none"
  probe minimise >/dev/null
  sleep 0.5
  probe restore >/dev/null
  sleep 1.5
  check "hidden while FormShow's box is open" "visible=0 iconic=0" "$(window_state)"
  check "one box" "1" "$(box_count)"
  probe box-ok >/dev/null
  ready
  dump
  local rect
  rect=$(value window rect)
  local w=${rect#*,*,}
  check "then centred" "$(((1024 - ${w%x*}) / 2))" "${rect%%,*}"
  probe close >/dev/null
  wait_end 10
  no_crash

  note "closed from the taskbar entry while the close's box is open"
  rm -f "$case_dir/zavezudoz.INI"
  mkdir "$case_dir/zavezudoz.INI"
  launch "Zerlan:Zerlan MIDI 1"
  ready
  probe close >/dev/null
  probe wait-box 10000 >/dev/null || check "the close's box" "shown" "none"
  probe close-app >/dev/null
  sleep 1.5
  check "one box" "1" "$(box_count)"
  probe box-ok >/dev/null
  sleep 1
  check "the window stays" "visible=1 iconic=0" "$(window_state)"
  check "no box left" "0" "$(box_count)"
  rmdir "$case_dir/zavezudoz.INI"
  probe close >/dev/null
  wait_end 10
  check "then the close wrote the file" "MIDIOutIDX=0" "$(settings_file | sed -n 2p)"
  no_crash

  note "minimised while the send's box is open"
  printf '[MIDI I/O]\r\nMIDIOutIDX=1\r\n' >"$case_dir/zavezudoz.INI"
  launch "Busy:Held Port" "Busy:Held Port"
  ready
  click SendBtn 1
  probe wait-box 10000 >/dev/null || check "the send's box" "shown" "none"
  probe minimise-app >/dev/null
  sleep 1.5
  check "minimised: window and box out of sight" "visible=0 iconic=1 boxes=0" \
    "$(window_state) boxes=$(box_count)"
  probe restore >/dev/null
  sleep 1.5
  check "restored: window and box back" "visible=1 iconic=0 boxes=1" \
    "$(window_state) boxes=$(box_count)"
  probe box-ok >/dev/null
  probe close >/dev/null
  wait_end 10
  no_crash

  note "the session ends while the send's box is open"
  rm -f "$case_dir/zavezudoz.INI"
  printf '[MIDI I/O]\r\nMIDIOutIDX=1\r\n' >"$case_dir/zavezudoz.INI"
  cp "$case_dir/zavezudoz.INI" "$case_dir/stored.INI"
  launch "Busy:Held Port" "Busy:Held Port"
  ready
  click SendBtn 1
  probe wait-box 10000 >/dev/null || check "the send's box" "shown" "none"
  probe end-session >/dev/null
  probe box-ok >/dev/null
  wait_end 10
  check "nothing written" "same" "$(cmp -s "$case_dir/zavezudoz.INI" "$case_dir/stored.INI" && echo same || echo changed)"
  no_crash
  finish
}

# The user's session ends: nothing is written, the port is still closed.
case_session() {
  begin session
  launch "Zerlan:Zerlan MIDI 1"
  ready
  keys Tab Tab Tab
  keys Down
  wait_value MCBox selected 1
  probe end-session >/dev/null
  wait_end 10
  check "no settings file written" "no file" "$(settings_file >/dev/null 2>&1 && [ -e "$case_dir/zavezudoz.INI" ] && echo file || echo 'no file')"
  check "the port closed" "# delete" "$(grep -o '^# delete' "$case_dir/seq.log" | tail -1)"
  finish
}

# Started minimised: the window waits in the taskbar entry and shows, reading the settings, when the
# entry is restored; minimising hides it with the entry; a close from the entry before the window
# was ever shown writes nothing.
case_minimised() {
  begin minimised
  launch "Zerlan:Zerlan MIDI 1" "" start /min
  local n
  for n in $(seq 1 100); do
    dump
    [ "$(value application iconic)" = 1 ] && break
    sleep 0.3
  done
  check "taskbar entry minimised" "1" "$(value application iconic)"
  check "window hidden" "0" "$(value window visible)"
  check "settings not read yet: slider" "0" "$(value SRBar position)"
  check "settings not read yet: timing text" "..." "$(value SRLabel text)"
  probe restore >/dev/null
  ready
  dump
  check "read at the first restore: slider" "1" "$(value SRBar position)"
  check "read at the first restore: timing text" "7000.80 uS / 142.84 Hz" "$(value SRLabel text)"
  check "taskbar entry restored" "0" "$(value application iconic)"
  probe minimise >/dev/null
  wait_value window visible 0
  check "minimised with the taskbar entry" "1" "$(value application iconic)"
  probe restore >/dev/null
  wait_value window visible 1
  probe close >/dev/null
  wait_end 10
  check "the close wrote the file" "MIDIOutIDX=0" "$(settings_file | sed -n 2p)"

  rm -f "$case_dir/zavezudoz.INI"
  launch "Zerlan:Zerlan MIDI 1" "" start /min
  for n in $(seq 1 100); do
    dump
    [ "$(value application iconic)" = 1 ] && break
    sleep 0.3
  done
  probe close-app >/dev/null
  wait_end 10
  check "closed before it was shown: no file" "no file" "$([ -e "$case_dir/zavezudoz.INI" ] && echo file || echo 'no file')"
  finish
}

# The opened port list is as wide as its widest entry in its font plus 25 pixels, at least as wide
# as the box; the other lists open 8 rows high.
case_widths() {
  begin widths
  launch "Zerlan:Zerlan MIDI 1|Long:A very long MIDI port name that is cut by the system"
  ready
  local entries widest=0 entry size
  entries=$(probe entries MIDIOutCombo)
  while IFS= read -r entry; do
    size=$(probe_plain textsize Tahoma 12 0 "$entry")
    [ "${size%x*}" -gt "$widest" ] && widest=${size%x*}
  done <<<"$entries"
  local width=$((widest + 25 > 189 ? widest + 25 : 189))
  check "a name wider than the box" "yes" "$([ $width -gt 189 ] && echo yes || echo no)"
  keys alt+Down
  wait_value MIDIOutCombo droppedwidth "$width"
  check "opened port list: open, width, rows" "1 $width 3" "$(dropped MIDIOutCombo)"
  keys Escape
  probe close >/dev/null
  wait_end 10

  launch "Zerlan:Zerlan MIDI 1|Synth:Other Synth"
  ready
  keys alt+Down
  wait_value MIDIOutCombo droppedwidth 189
  check "short names: as wide as the box" "1 189 3" "$(dropped MIDIOutCombo)"
  keys Escape Tab Tab Tab Tab alt+Down
  check "controller list: open, width, rows" "1 161 8" "$(dropped P1Box)"
  # The keys after Alt+Down reach the open list (not the window menu): two steps and Enter pick.
  keys Down Down Return
  wait_value P1Box selected 9
  check "controller list closed by Enter" "0" "$(dropped P1Box | cut -d' ' -f1)"
  # The mode list's field alike.
  keys Tab Tab Tab alt+Down
  check "mode list open" "1" "$(dropped ModeCBox | cut -d' ' -f1)"
  keys Down Return
  wait_value ModeCBox selected 1
  check "mode list closed by Enter" "0" "$(dropped ModeCBox | cut -d' ' -f1)"
  keys Escape
  probe close >/dev/null
  wait_end 10
  finish
}

# The user's decimal symbol changes while the window is open: the system announces it, and the
# timing text shows the new symbol, still right-aligned at 304. Changes the prefix's regional
# settings for its time: it must run alone (the test is RUN_SERIAL), and puts them back.
regional_key='HKCU\Control Panel\International'
decimal_symbol() {
  timeout 60 wine reg query "$regional_key" /v sDecimal 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *sDecimal *REG_SZ *//p'
}
set_decimal_symbol() {
  timeout 60 wine reg add "$regional_key" /v sDecimal /t REG_SZ /d "$1" /f >/dev/null 2>&1
}
case_regional() {
  begin regional
  local original
  original=$(decimal_symbol)
  check "the prefix's decimal symbol" "." "$original"
  launch "Zerlan:Zerlan MIDI 1"
  ready
  expect_value SRLabel text "7000.80 uS / 142.84 Hz"
  local symbol text size
  for symbol in "," "." ; do
    set_decimal_symbol "$symbol"
    check "decimal symbol set" "$symbol" "$(decimal_symbol)"
    probe setting-change intl >/dev/null
    text="7000${symbol}80 uS / 142${symbol}84 Hz"
    wait_value SRLabel text "$text"
    size=$(probe_plain textsize Tahoma 12 0 "$text")
    check "SRLabel place with \"$symbol\"" "$((304 - ${size%x*})),76,$size" "$(value SRLabel rect)"
  done
  # A change of another area reads the symbol again all the same.
  set_decimal_symbol ","
  probe setting-change Environment >/dev/null
  wait_value SRLabel text "7000,80 uS / 142,84 Hz"
  set_decimal_symbol "$original"
  probe setting-change intl >/dev/null
  wait_value SRLabel text "7000.80 uS / 142.84 Hz"
  probe close >/dev/null
  wait_end 10
  finish
}

# The window at 144 dots per inch (the user's display scaled to 150 %): every place and size scaled
# by 3/2, and no label reaching into the control to its right although its text, in a font whose
# height the system rounds up, is wider than 3/2 of its text at 96 dpi. Changes the prefix's
# resolution for its time: it must run alone (the test is RUN_SERIAL), and puts it back.
desktop_key='HKCU\Control Panel\Desktop'
case_dpi() {
  begin dpi
  timeout 60 wine reg add "$desktop_key" /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
  launch "Zerlan:Zerlan MIDI 1"
  ready
  dump
  timeout 60 wine reg delete "$desktop_key" /v LogPixels /f >/dev/null 2>&1
  check "dpi" "144" "$(value window dpi)"
  check "client area" "473x498" "$(value window client)"
  # The drop-down lists' height is the system's, from the font and the rows.
  local row
  for row in "MIDIOutCombo 174,18,284" "P3Box 216,384,242" "SendBtn 18,444,440x38"; do
    local rect
    rect=$(value "${row% *}" rect)
    [ "${row% *}" = SendBtn ] || rect=${rect%x*}
    check "${row% *} place" "${row#* }" "$rect"
  done
  for row in "Label2 MIDIOutCombo 18" "Label3 ModeCBox 60" "Label1 RCBox 204" \
    "Label5 MCBox 252" "Label9 P1Box 306" "Label10 P2Box 348" "Label11 P3Box 390"; do
    read -r label list top <<<"$row"
    local rect box
    rect=$(value "$label" rect) box=$(value "$list" rect)
    local left=${rect%%,*} rest=${rect#*,}
    local width=${rest#*,}
    width=${width%x*}
    check "$label at its place" "18,$top" "$left,${rest%%,*}"
    check "$label ends before $list" "yes" \
      "$([ $((left + width)) -le "${box%%,*}" ] && echo yes || echo "no: $rect against $box")"
  done
  probe close >/dev/null
  wait_end 10
  finish
}

mkdir -p "$workdir"
start_x
for name in "$@"; do
  if declare -F "case_$name" >/dev/null; then
    "case_$name"
  else
    echo "unknown case $name"
    failed=$((failed + 1))
  fi
done
stop_x
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

# Sourced by the screenshot and benchmark scripts: a private X server (Xvfb) and a private JACK
# server (dummy driver, 48 kHz, 256 frames a period) named $1, with a jack_midi_dump client called
# "zerlan MIDI" standing in for the device. Sets DISPLAY, XDG_RUNTIME_DIR and the JACK variables,
# a scratch folder $work, and stops everything (and removes $work) when the script exits. Add
# programs of your own to the front of $pids to stop them first.
work=$(mktemp -d)
pids=()
cleanup() {
    # One at a time: SIGINT (a JACK server then clears its entry in the machine's table of server
    # names), SIGTERM after 2 s (a program that SIGINT did not stop), SIGKILL after 5 s.
    for pid in "${pids[@]}"; do
        kill -INT "$pid" 2>/dev/null || continue
        for tick in $(seq 1 50); do
            kill -0 "$pid" 2>/dev/null || break
            [ "$tick" = 20 ] && kill -TERM "$pid" 2>/dev/null
            sleep 0.1
        done
        kill -KILL "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
# Starts a program in the background ($! is the program). Background programs of a script start
# with SIGINT ignored (no job control); env gives it back, so that the cleanup's SIGINT stops them.
background() { env --default-signal=INT "$@" & }

# A desktop session's own runtime folder (the toolkit warns on every start without one).
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime

display=":$((200 + RANDOM % 600))"
# -noreset: otherwise the X server resets whenever its last client leaves, and refuses the next
# program that connects meanwhile.
background Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1
pids+=($!)
export DISPLAY=$display JACK_DEFAULT_SERVER=$1 JACK_NO_START_SERVER=1
background jackd --no-realtime -n "$1" -d dummy -r 48000 -p 256 >/dev/null 2>&1
pids+=($!)
jack_wait -w -t 10 >/dev/null 2>&1
# The receiver stops before its server (a JACK server stopped first leaves its clients waiting).
background jack_midi_dump "zerlan MIDI" >/dev/null 2>&1
pids=($! "${pids[@]}")
sleep 0.5

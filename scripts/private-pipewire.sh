# Sourced by the benchmark script after scripts/private-desktop.sh: a private PipeWire graph as a
# desktop session runs one (session D-Bus, pipewire, wireplumber; no audio hardware, so the graph
# runs on its dummy driver), with a jack_midi_dump client called "zerlan MIDI" in it. Afterwards
# the programs started with `on_pipewire PROGRAM...` reach PipeWire through its JACK library.
# Everything is stopped by private-desktop.sh's cleanup.
pw_runtime=$(mktemp -d -p "$work")
pw_env=(XDG_RUNTIME_DIR="$pw_runtime" PIPEWIRE_RUNTIME_DIR="$pw_runtime"
    DBUS_SESSION_BUS_ADDRESS="unix:path=$pw_runtime/bus" JACK_DEFAULT_SERVER=dodoraz-no-jackd
    LD_LIBRARY_PATH="$(env -u LD_LIBRARY_PATH pw-jack printenv LD_LIBRARY_PATH)")
on_pipewire() { env "${pw_env[@]}" "$@"; }
pw_wait() { # CONDITION-COMMAND...: up to 10 s
    for _ in $(seq 1 100); do on_pipewire "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
    echo "private-pipewire.sh: timed out waiting for: $*" >&2
    return 1
}
# Each program is started through private-desktop.sh's `background`, so that $! is the program
# itself and the cleanup's signal reaches it; each goes to the front of $pids, so the last started
# stops first.
background "${pw_env[@]}" dbus-daemon --session --nofork --nopidfile \
    --address="unix:path=$pw_runtime/bus" >"$pw_runtime/dbus.log" 2>&1
pids=($! "${pids[@]}")
pw_wait test -S "$pw_runtime/bus"
background "${pw_env[@]}" pipewire >"$pw_runtime/pipewire.log" 2>&1
pids=($! "${pids[@]}")
pw_wait pw-cli info 0
background "${pw_env[@]}" wireplumber >"$pw_runtime/wireplumber.log" 2>&1
pids=($! "${pids[@]}")
pw_wait sh -c 'pw-cli ls Client | grep -q "application.name = \"WirePlumber\""'
background "${pw_env[@]}" jack_midi_dump "zerlan MIDI" >/dev/null 2>&1
pids=($! "${pids[@]}")
pw_wait sh -c 'jack_lsp | grep -q "^zerlan MIDI:input"'

#!/usr/bin/env bash
# Runs one test in IPC, mount and PID namespaces of its own, with an empty /dev/shm.
# JACK keeps state that every server and client of a user shares, whatever the server's name: the
# metadata database (/dev/shm/jack_db-UID, whose mutexes a process that died inside it keeps
# locked), the shared-memory registry with its System V semaphore, and the sockets and named
# semaphores of each server, which a killed server leaves behind. In namespaces of its own a test
# sees none of what another test, an earlier run or another user left, and leaves nothing: the
# /dev/shm goes with its mount namespace, and every process the test started ends with its PID
# namespace (reported on stderr, for a test should stop its own).
# As root the namespaces are made directly; otherwise inside a user namespace that maps the user
# to root only while /dev/shm is mounted, then back to the user's own ID for the test. Where the
# system allows neither, the test runs as it is, and says so on stderr.
# Usage: private-namespaces.sh PROGRAM [ARGUMENT...]
set -uo pipefail

if [ "${1:-}" = --inside ]; then
    # PID 1 of the new PID namespace: mounts the empty /dev/shm, runs the test as its child (an
    # init reaps the processes orphaned inside) and passes its exit status on.
    shift
    map_back=$1
    shift
    mount -t tmpfs -o mode=1777,size=256m dodoraz-test-shm /dev/shm || exit 125
    if [ -n "$map_back" ]; then
        unshare --map-user="${map_back%:*}" --map-group="${map_back#*:}" -- "$@" &
    else
        "$@" &
    fi
    test_pid=$!
    # SIGTERM from outside (a timeout) goes to the test; the namespace's end stops the rest.
    trap 'kill -TERM "$test_pid" 2>/dev/null' TERM INT
    status=0
    while :; do
        wait "$test_pid"
        status=$?
        kill -0 "$test_pid" 2>/dev/null || break
    done
    left=()
    for dir in /proc/[0-9]*; do
        pid=${dir#/proc/}
        [ "$pid" = 1 ] && continue
        [ -r "$dir/cmdline" ] || continue
        command=$(tr '\0' ' ' <"$dir/cmdline" 2>/dev/null)
        [ -n "$command" ] && left+=("$pid: $command")
    done
    if [ ${#left[@]} -ne 0 ]; then
        echo "private-namespaces.sh: processes the test left running, ended with it:" >&2
        printf '  %s\n' "${left[@]}" >&2
    fi
    exit "$status"
fi

namespaces=(--ipc --mount --propagation private --pid --fork --kill-child=SIGKILL --mount-proc)
if [ "$(id -u)" -eq 0 ]; then
    exec unshare "${namespaces[@]}" -- bash "$0" --inside "" "$@"
fi
if unshare --map-root-user "${namespaces[@]}" -- true 2>/dev/null; then
    exec unshare --map-root-user "${namespaces[@]}" -- \
        bash "$0" --inside "$(id -u):$(id -g)" "$@"
fi
echo "private-namespaces.sh: no user namespaces here; the test shares /dev/shm and System V IPC" \
    "with every other JACK program of this user" >&2
exec "$@"

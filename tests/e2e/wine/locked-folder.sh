#!/usr/bin/env bash
# Runs a doctest program of the build from a folder that this user may not write, under wine in
# the build's own prefix:
#   locked-folder.sh PREFIX FOLDER PROGRAM [FILE...]
# FOLDER is made anew with PROGRAM and copies of the FILEs in it (each without write permission,
# which wine shows as the read-only attribute), then locked: no write permission, and for root,
# whom permissions do not bind, the immutable attribute as well. Should the folder stay writable
# all the same (a file system without that attribute, no right to set it), the test is skipped
# (exit status 77). The folder is unlocked and removed at the end, and at the start should an
# earlier run have been killed.
set -euo pipefail
prefix="$1" folder="$2" program="$3"
shift 3
here="$(cd "$(dirname "$0")" && pwd)"

clean() {
    if [ -e "$folder" ]; then
        chattr -i "$folder" 2>/dev/null || true
        chmod -R u+w "$folder"
        rm -rf "$folder"
    fi
}
trap clean EXIT
clean

mkdir -p "$folder"
cp "$program" "$folder/"
for file in "$@"; do
    cp "$file" "$folder/"
    chmod a-w "$folder/$(basename "$file")"
done
chmod a-w "$folder"
writable() {
    if touch "$folder/.write-test" 2>/dev/null; then
        rm -f "$folder/.write-test"
        return 0
    fi
    return 1
}
if writable; then
    chattr +i "$folder" 2>/dev/null || true
fi
if writable; then
    echo "$folder stays writable for this user (no immutable attribute here): skipped"
    exit 77
fi

status=0
# Judged by doctest's verdict, as every unit test under wine.
timeout 120 "$here/../../support/wine/wine-run-doctest.sh" "$prefix" "$folder/$(basename "$program")" || status=$?
[ "$status" -ne 124 ] || echo "the program did not end within 120 s"
exit "$status"

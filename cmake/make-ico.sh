#!/usr/bin/env bash
# Writes a Windows icon file (.ico) holding the given square PNG pictures as they are (the form
# Windows reads since Vista).
#   make-ico.sh OUTPUT PICTURE.png...
# Each picture's side is read from its PNG header (256 is written as 0, as the format wants).
set -euo pipefail
out="$1"
shift
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $((($1 >> 16) & 65535)); }
side() { # the width field of the PNG header, big-endian at byte 16
  local bytes
  bytes=$(od -An -tu1 -j16 -N4 "$1")
  set -- $bytes
  echo $((($1 << 24) | ($2 << 16) | ($3 << 8) | $4))
}
tmp="$out.tmp"
{
  le16 0; le16 1; le16 $#            # reserved, type 1 (icon), count
  offset=$((6 + 16 * $#))
  for png in "$@"; do
    n=$(side "$png")
    [ "$n" -ge 1 ] && [ "$n" -le 256 ] || { echo "make-ico.sh: $png is not 1 to 256 pixels wide" >&2; exit 1; }
    size=$(stat -c %s "$png")
    printf "\\x$(printf %02x $((n & 255)))\\x$(printf %02x $((n & 255)))" # width, height (0 = 256)
    printf '\x00\x00'                  # no palette, reserved
    le16 1; le16 32                    # planes, bits per pixel
    le32 "$size"; le32 "$offset"
    offset=$((offset + size))
  done
  cat "$@"
} > "$tmp"
mv "$tmp" "$out"

#!/bin/sh
# make_icon.sh <skin zip> <icon>: an icon file whose one picture is the skin's largest PNG
# logo (Windows reads PNG pictures in icon files since Vista).
set -eu
zip=$1 icon=$2
work=$icon.d
rm -rf "$work" && mkdir -p "$work"
(cd "$work" && cmake -E tar xf "$zip")
png=$(find "$work" -iname '*logo*.png' -o -iname '*icon*.png' | head -n 1)
[ -n "$png" ] || png=$(find "$work" -name '*.png' | head -n 1)
size=$(wc -c < "$png")
byte() { printf "\\$(printf '%03o' "$1")"; }
{
  printf '\000\000\001\000\001\000'          # reserved, type icon, one picture
  printf '\000\000\000\000\001\000\040\000'  # 256 x 256, no palette, one plane, 32 bits
  byte $((size & 255)); byte $((size >> 8 & 255)); byte $((size >> 16 & 255)); byte $((size >> 24 & 255))
  printf '\026\000\000\000'                  # the picture starts at byte 22
  cat "$png"
} > "$icon"
rm -rf "$work"

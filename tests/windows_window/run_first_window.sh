#!/bin/sh
# Runs first_window.exe under 64-bit Wine on a private X server of its own, left to right and
# mirrored, and keeps the frames it drew:
#   run_first_window.sh <first_window.exe> <skin.zip> <prefix> <picture folder>
set -eu
exe=$1 skin=$2 prefix=$3 out=$4
mkdir -p "$prefix" "$out"
export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$out/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
while [ ! -s "$out/display" ]; do sleep 0.1; done
export DISPLAY=":$(cat "$out/display")"
/usr/lib/wine/wine64 wineboot.exe --init </dev/null >/dev/null 2>&1
for mode in ltr rtl; do
  /usr/lib/wine/wine64 "$exe" "$skin" "$out/first-$mode.png" "$mode"
  [ -s "$out/first-$mode.png" ]
done
/usr/lib/wine/wineserver -k 2>/dev/null || true

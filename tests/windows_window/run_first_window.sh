#!/bin/sh
# Runs first_window.exe under 64-bit Wine with its X11 driver on a private X server of its own
# (the suites' prefix uses Wine's null driver, which draws nothing), and keeps its pictures:
#   run_first_window.sh <first_window.exe> <skin.zip> <prefix> <picture folder>
set -eu
exe=$1 skin=$2 prefix=$3 out=$4
mkdir -p "$prefix" "$out"
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64)
server=$(dirname "$wine")/wineserver64
[ -x "$server" ] || server=$(command -v wineserver)
export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset WAYLAND_DISPLAY
rm -f "$out/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$out/display" </dev/null >/dev/null 2>&1 &
xvfb=$!
trap '"$server" -k 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true' EXIT
tries=0
while [ ! -s "$out/display" ]; do
  tries=$((tries + 1))
  [ $tries -le 100 ] || { echo "run_first_window: Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
export DISPLAY=":$(cat "$out/display")"
"$wine" wineboot.exe --init </dev/null >/dev/null 2>&1
"$wine" "$exe" "$skin" "$out"

#!/bin/sh
# Runs dpi_window.exe under Wine on a private X server at 96, 144 and 192 DPI (Wine's LogPixels,
# what the Display settings' scale sets on Windows), each against the Linux render of the same
# page at the same scale:
#   run_dpi_window.sh <dpi_window.exe> <skin.zip> <wayloft-scene-render> <prefix> <picture folder>
set -eu
exe=$1 skin=$2 render=$3 prefix=$4 out=$5
. "$(dirname "$0")/wine_x_session.sh"
status=0
for dpi in 96 144 192; do
  scale=$(awk "BEGIN { print $dpi / 96 }")
  # The reference picture only; fontconfig keeps its caches to the end (not the code under test).
  ASAN_OPTIONS=detect_leaks=0 "$render" "$skin" "$out/linux-$dpi.png" "$scale"
  [ -s "$out/linux-96.png" ] || ASAN_OPTIONS=detect_leaks=0 "$render" "$skin" "$out/linux-96.png" 1
  "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  # A process reads the DPI when it starts; the server keeps the registry.
  echo "--- LogPixels $dpi"
  "$wine" "$exe" "$skin" "$out" "$dpi" "$out/linux-$dpi.png" "$out/linux-96.png" || status=1
done
"$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
exit $status

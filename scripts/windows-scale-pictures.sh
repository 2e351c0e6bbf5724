#!/bin/sh
# The README's pictures of the Windows window at 100 % and 150 % and under a high-contrast
# theme, at their real pixels: runs the Wine tests that draw them (dpi_window_win,
# contrast_window_win) in the Windows test build and copies their frames into docs/pictures/windows/.
#   scripts/windows-scale-pictures.sh [windows test build folder]   (after make windows-test-build;
#   default: the one build folder/windows-test-<arch> there is)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$(ls -d "$root"/build/windows-test-* 2>/dev/null | head -n 1)}
[ -d "$build" ] || { echo "windows-scale-pictures: no Windows test build (make windows-test-build)" >&2; exit 1; }
ctest --test-dir "$build" -R '^(dpi_window_win|contrast_window_win)$' --output-on-failure
out=$root/docs/pictures/windows
cp "$build/pictures/dpi/window-96.png" "$out/scale-100.png"
cp "$build/pictures/dpi/window-144.png" "$out/scale-150.png"
cp "$build/pictures/contrast/high-contrast-settings.png" "$out/high-contrast.png"
echo "wrote $out/scale-100.png, scale-150.png and high-contrast.png"

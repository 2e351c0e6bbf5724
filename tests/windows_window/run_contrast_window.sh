#!/bin/sh
# Switches Wine's theme to high contrast ("High Contrast Black": its flag and its system colours,
# the registry values Windows' own switch writes) in a prefix of the test's own, then runs
# contrast_window.exe on a private X server:
#   run_contrast_window.sh <contrast_window.exe> <skin.zip> <prefix> <picture folder>
set -eu
exe=$1 skin=$2 prefix=$3 out=$4
. "$(dirname "$0")/wine_x_session.sh"
colours='Window=0 0 0
WindowText=255 255 255
Hilight=26 235 255
HilightText=0 0 0
HotTrackingColor=255 255 0
GrayText=63 242 63
ButtonFace=0 0 0
ButtonText=255 255 255'
# A prefix's first start sets up its theme after wineboot returns: let it finish first.
"$server" -w
echo "$colours" | while IFS='=' read -r name value; do
  "$wine" reg add 'HKCU\Control Panel\Colors' /v "$name" /t REG_SZ /d "$value" /f >/dev/null 2>&1
done
"$wine" reg add 'HKCU\Control Panel\Accessibility\HighContrast' /v Flags /t REG_SZ /d 127 /f >/dev/null 2>&1
"$wine" reg add 'HKCU\Control Panel\Accessibility\HighContrast' /v 'High Contrast Scheme' /t REG_SZ \
  /d 'High Contrast Black' /f >/dev/null 2>&1
# The colours are read when a process starts; the server keeps the registry.
"$wine" "$exe" "$skin" "$out"

#!/bin/sh
# Runs first_window.exe under Wine on a private X server and keeps its pictures:
#   run_first_window.sh <first_window.exe> <skin.zip> <prefix> <picture folder>
set -eu
exe=$1 skin=$2 prefix=$3 out=$4
. "$(dirname "$0")/wine_x_session.sh"
"$wine" "$exe" "$skin" "$out"

#!/usr/bin/env bash
# Fails when a program or library of an unpacked distributable needs a library that is
# neither in the written baseline (dist/baseline.txt) nor carried in its lib/ folder.
#   dist/check-baseline.sh FOLDER
set -euo pipefail
folder="$1"
here="$(cd "$(dirname "$0")" && pwd)"
baseline=$(grep -v '^#' "$here/baseline.txt")
status=0
for file in "$folder"/wayloft-online-setup "$folder"/lib/*; do
  [ -f "$file" ] || continue
  for needed in $(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    grep -qxF "$needed" <<<"$baseline" && continue
    [ -f "$folder/lib/$needed" ] && continue
    echo "check-baseline: $(basename "$file") needs $needed, which is neither in the baseline nor carried" >&2
    status=1
  done
done
exit $status

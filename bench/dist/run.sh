#!/usr/bin/env bash
# The distributable's cost: its size, and the time from start to the installer's window on a
# private X server, for the file and for the unpacked program beside it (build/dist-stage),
# several runs each, interleaved. Goals: the file at most 4 MB, at most 100 ms added.
# BENCH_RUNS (default 7) sets the runs per program.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
runs=${BENCH_RUNS:-7}
file=$(ls "$root"/build/dist/wayloft-online-setup-* | head -n 1)
unpacked=$root/build/dist-stage/wayloft-online-setup
drive=$root/build/release/tools/ui-drive/wayloft-ui-drive
work=$(mktemp -d /tmp/wayloft-dist-bench.XXXXXX)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

exec {display_pipe}< <(exec Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp -noreset 2>/dev/null)
pids+=($!)
read -r -t 30 -u "$display_pipe" number
mkdir -m 700 "$work/runtime"
export DISPLAY=":$number" NO_AT_BRIDGE=1 XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work" HOME="$work"
# Nothing is reachable: the window opens and waits, which is all that is timed here.
export WAYLOFT_UPDATE_SERVER=127.0.0.1:9 WAYLOFT_UI_BACKEND=gtk

# Milliseconds from start until the window is mapped and painted (ui-drive's wait).
time_to_window() {
  local start end pid
  start=$(date +%s%N)
  "$1" >/dev/null 2>&1 &
  pid=$!
  "$drive" wait Wayloft --pid "$pid" --timeout 30 >/dev/null
  end=$(date +%s%N)
  kill "$pid"; wait "$pid" 2>/dev/null || true
  echo $(( (end - start) / 1000000 ))
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

file_times=() unpacked_times=()
time_to_window "$file" >/dev/null  # warm the page cache and the font cache
for _ in $(seq "$runs"); do
  file_times+=("$(time_to_window "$file")")
  unpacked_times+=("$(time_to_window "$unpacked")")
done
size=$(stat -c %s "$file")
payload=$(find "$root"/build/dist-stage -type f -printf "%s\n" | awk "{s += \$1} END {print s}")
file_median=$(printf '%s\n' "${file_times[@]}" | median)
unpacked_median=$(printf '%s\n' "${unpacked_times[@]}" | median)
echo "dist: $(basename "$file")"
echo "  size                      $size bytes ($(( size * 100 / 4000000 ))% of the 4 MB goal, 4,000,000 bytes)"
echo "  window, unpacked program  ${unpacked_median} ms (median of $runs)"
echo "  window, distributable     ${file_median} ms (median of $runs)"
echo "  added                     $(( file_median - unpacked_median )) ms (goal: at most 100 ms)"
echo "  physical limit of the added time: decompressing $payload bytes into memory (zstd, ~1 GB/s a core) ≈ $(( payload / 1000000 )) ms, plus one exec"

#!/usr/bin/env bash
# How the distributable starts, with the real file and real processes on a private X server:
#   memory      the installer runs from a sealed memory file, listed under the file's name: its
#               window opens and nothing is written under the runtime or the temporary folder
#   killed      unpacked to a run folder (WAYLOFT_DIST_RUN_FROM=folder), a run killed with -9
#               (its watcher first, then the installer) leaves its folder, which the next start
#               removes, with an unfinished folder over a minute old; a run that ends has its
#               folder removed by its watcher
#   together    two starts at the same moment end with one window; the other start ends with 0
#   noexec      no runtime folder and a temporary folder mounted noexec (in a mount namespace
#               of its own): the installer still starts from memory; forced to unpack, it ends
#               with one line on stderr that names the cause
#   payloads    files packed with the release build's packer and launcher: several files come
#               out in a run folder as packed (paths, bytes, permissions) and the first is run;
#               a file cut short, a trailer claiming more than its frame holds (refused before
#               taking that memory), or any byte of its frame altered, ends with one line on
#               stderr; so does a start whose only display is a dead Wayland socket
#   launcher_runs.sh DIST_DIR UI_DRIVE RELEASE_DIST_TOOLS WORK_DIR
set -euo pipefail

dist_dir=$1 drive=$2 tools=$3 work=$4
files=("$dist_dir"/wayloft-online-setup-*)
file=${files[0]}
fail() { echo "launcher-runs: $*" >&2; exit 1; }
[ -f "$file" ] || fail "no distributable in $dist_dir (make dist writes it)"

pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT
rm -rf "$work"
mkdir -p "$work/home" "$work/tmp"
mkdir -m 700 "$work/runtime"

exec {display_pipe}< <(exec Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp -noreset 2>/dev/null)
pids+=($!)
read -r -t 30 -u "$display_pipe" number || fail "Xvfb did not start"
# Nothing is reachable: the window opens and waits.
export DISPLAY=":$number" NO_AT_BRIDGE=1 HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp" \
  WAYLOFT_UPDATE_SERVER=127.0.0.1:9 WAYLOFT_UI_BACKEND=gtk WAYLOFT_REGISTRY_DIR="$work/home/registry"

started=""
start() {
  "$@" >>"$work/runs.log" 2>&1 &
  started=$!
  pids+=("$started")
}
window_of() { "$drive" wait Wayloft --pid "$1" --timeout 60 >/dev/null || fail "$2: no window (log: $(tail -n 5 "$work/runs.log"))"; }
run_folders() { find "$work/runtime" -mindepth 1 -maxdepth 1 -name '*wayloft-setup-*' -printf '%f\n' | sort; }
end_run() {
  kill "$1"
  wait "$1" 2>/dev/null || true
}

# --- memory
start "$file"
window_of "$started" memory
exe=$(readlink "/proc/$started/exe")
[[ "$exe" == /memfd:* ]] || fail "memory: the installer runs from $exe"
# Sealed: neither the installer nor anyone else can change the program it runs from.
seals=$(python3 -c 'import fcntl, os, sys; print(fcntl.fcntl(os.open(sys.argv[1], os.O_RDONLY), fcntl.F_GET_SEALS))' \
  "/proc/$started/exe") || fail "memory: cannot read the seals of the memory file"
(( (seals & 15) == 15 )) || fail "memory: the memory file is not sealed against writes and size changes (seals $seals)"
# Listed under the started file's name, not the memory file's descriptor or name.
comm=$(cat "/proc/$started/comm")
[ "$comm" = "$(basename "$file" | cut -c1-15)" ] || fail "memory: the installer is listed as $comm"
written=$(find "$work/runtime" "$work/tmp" -name '*wayloft-setup*')
[ -z "$written" ] || fail "memory: unpacked to disk: $written"
end_run "$started"
echo "memory: the window opened from $exe; nothing unpacked to disk"

# --- killed
start env WAYLOFT_DIST_RUN_FROM=folder "$file"
killed=$started
window_of "$killed" killed
killed_folder=$(run_folders)
[ "$(wc -w <<<"$killed_folder")" -eq 1 ] || fail "killed: not one run folder: $killed_folder"
watcher=$(pgrep -P "$killed") || fail "killed: no watcher"
kill -9 $watcher
for _ in $(seq 50); do kill -0 $watcher 2>/dev/null || break; sleep 0.1; done
kill -9 "$killed"
wait "$killed" 2>/dev/null || true
[ "$(run_folders)" = "$killed_folder" ] || fail "killed: the killed run's folder did not stay: $(run_folders)"
stale="$work/runtime/.wayloft-setup-new-stale1" fresh="$work/runtime/.wayloft-setup-new-fresh1"
mkdir -m 700 "$stale" "$fresh"
touch -d '2 minutes ago' "$stale"
start env WAYLOFT_DIST_RUN_FROM=folder "$file"
window_of "$started" killed
left=$(run_folders)
grep -qxF "$killed_folder" <<<"$left" && fail "killed: the next start left the killed run's folder"
[ -e "$stale" ] && fail "killed: the next start left an unfinished folder of two minutes"
[ -e "$fresh" ] || fail "killed: the next start removed an unfinished folder being made"
rmdir "$fresh"
[ "$(run_folders | wc -l)" -eq 1 ] || fail "killed: not one run folder for the new run: $(run_folders)"
end_run "$started"
for _ in $(seq 50); do [ -z "$(run_folders)" ] && break; sleep 0.1; done
[ -z "$(run_folders)" ] || fail "killed: the watcher left the folder of a run that ended: $(run_folders)"
echo "killed: the next start removed $killed_folder and the stale unfinished folder; the watcher removed its own"

# --- together
start "$file"
first=$started
start "$file"
second=$started
ended="" open=""
for _ in $(seq 300); do
  if ! kill -0 "$first" 2>/dev/null; then ended=$first open=$second; break; fi
  if ! kill -0 "$second" 2>/dev/null; then ended=$second open=$first; break; fi
  sleep 0.1
done
[ -n "$ended" ] || fail "together: both starts kept running"
wait "$ended" && status=0 || status=$?
[ "$status" -eq 0 ] || fail "together: the start that gave way ended with $status"
window_of "$open" together
sleep 1
kill -0 "$open" 2>/dev/null || fail "together: the start with the window ended too"
end_run "$open"
echo "together: one window (process $open); the other start ended with 0"

# --- noexec
noexec_run() {
  local mount=(unshare --mount --propagation private)
  [ "$(id -u)" -eq 0 ] || mount=(unshare --user --map-root-user --mount --propagation private)
  exec "${mount[@]}" sh -c 'mount -t tmpfs -o noexec,mode=700 tmpfs "$1" && shift && exec "$@"' \
    sh "$work/tmp" env -u XDG_RUNTIME_DIR "$@" "$file"
}
start noexec_run
window_of "$started" noexec
end_run "$started"
set +e
(noexec_run WAYLOFT_DIST_RUN_FROM=folder) >"$work/noexec.out" 2>"$work/noexec.err"
status=$?
set -e
[ "$status" -ne 0 ] || fail "noexec: forced to unpack, it ended with 0"
[ "$(wc -l <"$work/noexec.err")" -eq 1 ] || fail "noexec: not one line on stderr: $(cat "$work/noexec.err")"
grep -q "noexec" "$work/noexec.err" || fail "noexec: the line does not name the cause: $(cat "$work/noexec.err")"
echo "noexec: ran from memory; forced to unpack: $(cat "$work/noexec.err")"

# --- payloads
mkdir -p "$work/payload/lib"
cat >"$work/payload/program" <<'SCRIPT'
#!/bin/sh
cd "$(dirname "$0")" && stat -c '%n %a' lib/data lib/deeper/more && cat lib/data lib/deeper/more && echo "args: $*"
SCRIPT
chmod 700 "$work/payload/program"
printf 'first\n' >"$work/payload/data"
printf 'second\n' >"$work/payload/more"
chmod 640 "$work/payload/data"
"$tools/wayloft-dist-pack" "$work/packed" "$tools/wayloft-dist-launcher.stripped" wayloft-online-setup="$work/payload/program" \
  lib/data="$work/payload/data" lib/deeper/more="$work/payload/more"
expected="lib/data 600
lib/deeper/more 600
first
second
args: one two"
got=$(WAYLOFT_UI_BACKEND=headless "$work/packed" one two 2>&1) || fail "payloads: the packed files did not run: $got"
[ "$got" = "$expected" ] || fail "payloads: unpacked as $got"
echo "payloads: three files unpacked as packed and the first run"

# A Wayland socket left by a compositor that ended, and no X display: one line, nothing run.
python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$work/runtime/wayland-gone"
set +e
env -u DISPLAY WAYLAND_DISPLAY=wayland-gone "$work/packed" >"$work/nodisplay.out" 2>"$work/nodisplay.err"
status=$?
set -e
[ "$status" -ne 0 ] && [ ! -s "$work/nodisplay.out" ] && [ "$(wc -l <"$work/nodisplay.err")" -eq 1 ] &&
  grep -q "no graphical display" "$work/nodisplay.err" ||
  fail "no display: a dead Wayland socket was taken for a display (status $status): $(cat "$work/nodisplay.out" "$work/nodisplay.err")"
echo "no display: a dead Wayland socket: $(cat "$work/nodisplay.err")"

# A damaged file ends with one line on stderr, having run nothing.
damaged_fails() {
  set +e
  WAYLOFT_UI_BACKEND=headless ${limit[@]+"${limit[@]}"} "$work/damaged" >"$work/damaged.out" 2>"$work/damaged.err"
  local status=$?
  set -e
  [ "$status" -ne 0 ] || fail "payloads: $1: ended with 0: $(cat "$work/damaged.out")"
  [ ! -s "$work/damaged.out" ] || fail "payloads: $1: ran: $(cat "$work/damaged.out")"
  [ "$(wc -l <"$work/damaged.err")" -eq 1 ] && grep -q "damaged download" "$work/damaged.err" ||
    fail "payloads: $1: $(cat "$work/damaged.err")"
}
size=$(stat -c %s "$work/packed")
cp "$work/packed" "$work/damaged"
truncate -s $((size - 100)) "$work/damaged"
damaged_fails "cut short"
# A trailer that claims far more than its frame holds is refused before that memory is taken:
# with less address space than the claim, the file still says it is damaged.
frame_start=$(od -An -t u8 -j $((size - 32)) -N 8 "$work/packed" | tr -d ' ')
frame_size=$(od -An -t u8 -j $((size - 24)) -N 8 "$work/packed" | tr -d ' ')
cp "$work/packed" "$work/damaged"
python3 -c 'import struct, sys; f = open(sys.argv[1], "r+b"); f.seek(-16, 2); f.write(struct.pack("<Q", 200 << 20))' "$work/damaged"
limit=(prlimit --as=$((128 << 20)) --)
damaged_fails "a trailer that claims 200 MiB"
limit=()
# Every byte of the packed frame in turn, flipped: some of them decode to other bytes without
# any error but the frame's checksum.
for ((at = frame_start; at < frame_start + frame_size; at++)); do
  cp "$work/packed" "$work/damaged"
  byte=$(od -An -t u1 -j "$at" -N 1 "$work/packed" | tr -d ' ')
  printf "\\$(printf %03o $((byte ^ 0x20)))" | dd of="$work/damaged" bs=1 seek="$at" conv=notrunc status=none
  damaged_fails "byte $at of the frame flipped"
done
echo "payloads: a cut file and each of $frame_size flipped bytes of the frame end with: $(cat "$work/damaged.err")"

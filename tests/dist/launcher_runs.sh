#!/usr/bin/env bash
# How the distributable starts, with the real file and real processes on a private X server:
#   memory      the installer runs from memory, listed under the file's name: its window opens
#               and nothing is written under the runtime or the temporary folder
#   killed      unpacked to a run folder (WAYLOFT_DIST_RUN_FROM=folder), a run killed with -9
#               (its watcher first, then the installer) leaves its folder, which the next start
#               removes, with an unfinished folder over a minute old; a run that ends has its
#               folder removed by its watcher
#   together    two starts at the same moment end with one window; the other start ends with 0
#   noexec      no runtime folder and a temporary folder mounted noexec (in a mount namespace
#               of its own): the installer still starts from memory; forced to unpack, it ends
#               with one line on stderr that names the cause
#   launcher_runs.sh DIST_DIR UI_DRIVE WORK_DIR
set -euo pipefail

dist_dir=$1 drive=$2 work=$3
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

#!/usr/bin/env bash
# make demo: a whole install of the demo product by the installer, against the stand-in
# services on loopback over HTTPS. With a display the real window opens and you click;
# without one a private X server runs it and the window is driven through the flow, with a
# picture of each stage in build/demo/screenshots/. Everything the installer writes (log,
# download, registry, installed product) stays under build/demo/.
#
#   scripts/demo.sh [BUILD_DIR]      (default build/release)
#   DEMO_HEADLESS=1   the private X server even when a display exists
#   DEMO_NO_BUILD=1   use BUILD_DIR as it is built
#   STAGE_DATA=DIR    what the stand-in services serve (make demo STAGE_DATA=DIR; default the
#                     build's demo-stage), e.g. a folder scripts/publish-version.sh wrote
#   DEMO_INSTALLER=FILE   the installer to run (make demo: the distributable in build/dist)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$root/build/release}")"
demo="$root/build/demo"
stage_data="$(realpath -m "${STAGE_DATA:-$build/demo-stage}")"
setup_name=$(head -n 1 "$root/scripts/published-file-name")
# make demo runs the distributable (DEMO_INSTALLER); by hand it defaults to the build's program.
installer="${DEMO_INSTALLER:-$build/src/app/wayloft-online-setup}"
drive="$build/tools/ui-drive/wayloft-ui-drive"
stage_bin="$build/tools/stage/stage"

pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

say() { printf '\n== %s\n' "$*"; }
fail() { printf 'demo: %s\n' "$*" >&2; exit 1; }

# --- build (DEMO_NO_BUILD=1 takes BUILD_DIR as it is)
if [ "${DEMO_NO_BUILD:-0}" != 1 ]; then
  say "Building the release build in $build"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWAYLOFT_TESTS=OFF >/dev/null
  cmake --build "$build" -j "${JOBS:-$(nproc)}"
fi
[ -f "$stage_data/catalog.json" ] || fail "no demo stage data in $stage_data (the build makes it)"

# --- a fresh demo folder
rm -rf "$demo"
mkdir -p "$demo"/{tmp,desktop,registry,programs,home,screenshots}
mkdir -m 700 "$demo/runtime"

# --- the stand-in services
say "Starting the stand-in services on loopback"
"$stage_bin" --data "$stage_data" --env-file "$demo/stage.env" --record "$demo/requests.jsonl" \
  >"$demo/stage.log" 2>&1 &
stage_pid=$!
pids+=("$stage_pid")
for _ in $(seq 100); do [ -s "$demo/stage.env" ] && break; sleep 0.1; done
[ -s "$demo/stage.env" ] || fail "the stage did not start (see $demo/stage.log)"
cat "$demo/stage.env"

set -a
# shellcheck disable=SC1091
. "$demo/stage.env"
TMPDIR="$demo/tmp"
XDG_DESKTOP_DIR="$demo/desktop"
WAYLOFT_REGISTRY_DIR="$demo/registry"
WAYLOFT_PROGRAM_FILES_DIR="$demo/programs"
WAYLOFT_TRUST_ROOTS="$build/demo-signing/ca.pem"
WAYLOFT_UI_BACKEND=gtk
# Only matters for a sanitizer build: the toolkit's font cache lives as long as the process.
ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
set +a
echo "WAYLOFT_REGISTRY_DIR=$WAYLOFT_REGISTRY_DIR"
echo "WAYLOFT_PROGRAM_FILES_DIR=$WAYLOFT_PROGRAM_FILES_DIR"
echo "WAYLOFT_TRUST_ROOTS=$WAYLOFT_TRUST_ROOTS"
echo "TMPDIR=$TMPDIR (the run's log and download)"

# The record is read once the stage has ended: by then every request it took is written and the
# file closed, so no hit is still on its way into it and no line is half written.
stop_stage() {
  kill -TERM "$stage_pid" 2>/dev/null || true
  wait "$stage_pid" 2>/dev/null || true
}

print_events() {
  stop_stage
  say "Funnel events the stage received (category / action / label)"
  jq -r 'select(.path == "/collect") | "  \(.params.ec) / \(.params.ea) / \(.params.el // "")"' "$demo/requests.jsonl"
}

product_pid() {
  local exe="$demo/programs/Corvane/Wayloft/Wayloft.exe" proc
  for proc in /proc/[0-9]*; do
    [ "$(readlink "$proc/exe" 2>/dev/null)" = "$exe" ] && { basename "$proc"; return 0; }
  done
  return 1
}

display_usable() {
  if [ -n "${WAYLAND_DISPLAY:-}" ] && [ -S "${XDG_RUNTIME_DIR:-/nonexistent}/$WAYLAND_DISPLAY" ]; then return 0; fi
  [ -n "${DISPLAY:-}" ] && "$drive" probe 2>/dev/null
}

if [ "${DEMO_HEADLESS:-0}" != 1 ] && display_usable; then
  say "Opening the installer window: click Install now, then Start when it is done"
  "$installer"
  print_events
  echo
  echo "The installed demo product is in $demo/programs/Corvane/Wayloft; the log is under $demo/tmp."
  exit 0
fi

# --- no display: a private X server, and the flow driven through it
say "No display: driving the window on a private X server"
exec {display_pipe}< <(exec Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp -noreset 2>/dev/null)
pids+=($!)
read -r -t 30 -u "$display_pipe" number || fail "Xvfb did not start"
export DISPLAY=":$number" NO_AT_BRIDGE=1 XDG_RUNTIME_DIR="$demo/runtime" HOME="$demo/home"
shots="$demo/screenshots"

# The download runs for a few seconds, so that the progress can be seen.
size=$(stat -c %s "$stage_data/$setup_name")
curl -fsS --cacert "$WAYLOFT_TLS_CA_FILE" -X POST -d "{\"/$setup_name\": {\"throttle\": $((size / 6 + 1))}}" \
  "$WAYLOFT_LOG_SERVER/_stage/faults" >/dev/null

"$installer" >"$demo/installer.out" 2>&1 &
installer_pid=$!
pids+=("$installer_pid")
"$drive" wait Wayloft --pid "$installer_pid" --timeout 60 >/dev/null || fail "the installer window did not open"
sleep 1
"$drive" shot "$shots/01-install.png" Wayloft --pid "$installer_pid"
echo "  01-install.png: the install page"

"$drive" click install install_setting --pid "$installer_pid"
sleep 0.5
"$drive" shot "$shots/02-settings.png" Wayloft --pid "$installer_pid"
echo "  02-settings.png: the settings panel (language, folder)"
"$drive" click settings install_setting --pid "$installer_pid"
sleep 0.5

"$drive" click install install_btn --pid "$installer_pid"
echo "  Install now clicked"
log_file() { ls "$demo"/tmp/wayloft-"$(id -u)"*/wayloft_wayloft_64/*.log 2>/dev/null | head -n 1; }
for k in 1 2 3; do
  sleep 1.5
  "$drive" shot "$shots/03-running-$k.png" Wayloft --pid "$installer_pid"
  echo "  03-running-$k.png: downloading"
done
# The run ends installed, or with a message box (a failed run: its picture and summary shown).
for _ in $(seq 120); do
  grep -q " Install Totally Take " "$(log_file)" 2>/dev/null && break
  grep -q " ShowMsgBox: " "$(log_file)" 2>/dev/null && break
  kill -0 "$installer_pid" 2>/dev/null || break
  sleep 0.5
done
if ! grep -q " Install Totally Take " "$(log_file)" && grep -q " ShowMsgBox: " "$(log_file)"; then
  sleep 1
  "$drive" shot "$shots/04-failed.png" Wayloft --pid "$installer_pid"
  echo "  04-failed.png: the run failed"
  grep -h " Message box .* shown: \| \[Run failed\] " "$(log_file)" | sed 's/^/  /'
  fail "the run failed (log: $(log_file))"
fi
grep -q " Install Totally Take " "$(log_file)" || fail "the installation did not finish (log: $(log_file))"
sleep 1
"$drive" shot "$shots/04-finished.png" Wayloft --pid "$installer_pid"
echo "  04-finished.png: installed"

"$drive" click finished start_app --pid "$installer_pid"
echo "  Start clicked"
sleep 0.7
"$drive" shot "$shots/05-launching.png"
echo "  05-launching.png: the launch hint while the product starts"
for _ in $(seq 60); do product_pid >/dev/null && break; sleep 0.5; done
pid=$(product_pid) || fail "the product did not start"
pids+=("$pid")
"$drive" wait Wayloft --pid "$pid" --timeout 30 >/dev/null || true
sleep 0.5
"$drive" shot "$shots/06-product.png"
echo "  06-product.png: the demo product runs (process $pid)"

for _ in $(seq 60); do kill -0 "$installer_pid" 2>/dev/null || break; sleep 0.5; done
kill -0 "$installer_pid" 2>/dev/null && fail "the installer did not end after starting the product"
wait "$installer_pid" && status=0 || status=$?
echo "  the installer ended with $status"

print_events
echo
echo "Screenshots: $shots"
echo "Installer log: $(log_file)"

#!/bin/sh
# A whole install by the Windows program under Wine on a private X server, against the host's
# stage: the signed Windows demo setup downloaded, verified, run silently, the product started,
# the funnel events received; a picture of each stage. Driven by wayloft-ui-drive, which clicks
# the controls where the skin puts them on Wine's X window.
#   run_install.sh <Wayloft-online-setup.exe> <ui-drive> <stage.env> <prefix> <picture folder>
set -eu
exe=$1 drive_program=$2 stage_env=$3 prefix=$4 out=$5
. "$(dirname "$0")/wine_x_session.sh"
rm -f "$out"/*.png

set -a
. "$stage_env"
set +a
ca_file=$WAYLOFT_TLS_CA_FILE
WAYLOFT_TLS_CA_FILE="Z:$(printf %s "$ca_file" | tr / '\\')"
control=$WAYLOFT_TEST_STAGE_HTTPS/_stage
stage() { curl -fsS --cacert "$ca_file" "$@"; }
fail() { echo "run_install: $*" >&2; exit 1; }
# The driver is a tool of the test (a sanitized build): fontconfig's caches are not its leaks.
drive() { ASAN_OPTIONS=detect_leaks=0 "$drive_program" "$@"; }

# The update server names the Windows demo setup; its download runs for a few seconds.
stage -X POST -H 'Content-Type: application/json' --data-binary @- "$control/catalog" >/dev/null <<'JSON'
{"downloaders": {"327": {"Software_id": "12", "Software_name": "Wayloft", "Software_version": "1.0.0.0",
  "Process_name": "Wayloft.exe", "Download_url": "${https}/wayloft_setup.exe",
  "Extra_download_url": "${https}/wayloft_setup.exe", "Md5": "${md5:wayloft_setup.exe}",
  "Md5_extra": "${md5:wayloft_setup.exe}", "Filesize": "${size:wayloft_setup.exe}"}}}
JSON
stage -X DELETE "$control/requests" >/dev/null
stage -X POST -d '{"/wayloft_setup.exe": {"throttle": 200000}}' "$control/faults" >/dev/null

temp="$prefix/drive_c/users/$(id -un)/AppData/Local/Temp"
started=$(date +%s%N)
"$wine" "$exe" >"$out/installer.out" 2>&1 &
installer=$!
drive wait Wayloft --timeout 90 >/dev/null || fail "the installer window did not open"
echo "window after $(( ($(date +%s%N) - started) / 1000000 )) ms"
sleep 1
drive shot "$out/01-install.png" Wayloft
drive click install install_setting
sleep 0.5
drive shot "$out/02-settings.png" Wayloft
drive click settings install_setting
sleep 0.5
drive click install install_btn
sleep 2
drive shot "$out/03-running.png" Wayloft
finished=
for _ in $(seq 240); do
  if grep -rqs " Install Totally Take " "$temp" 2>/dev/null; then finished=1; break; fi
  kill -0 "$installer" 2>/dev/null || break
  sleep 0.5
done
[ -n "$finished" ] || { cat "$out/installer.out" >&2; fail "the installation did not finish"; }
sleep 1
drive shot "$out/04-finished.png" Wayloft
drive click finished start_app
sleep 1
drive shot "$out/05-launching.png"
for _ in $(seq 120); do kill -0 "$installer" 2>/dev/null || break; sleep 0.5; done
kill -0 "$installer" 2>/dev/null && fail "the installer did not end after starting the product"
wait "$installer" || fail "the installer ended with $?"

# The product is where the silent setup put it, and the funnel reached the collector.
find "$prefix/drive_c" -name Wayloft.exe -path '*Corvane*' | grep -q . || fail "no installed Wayloft.exe"
stage "$control/requests" >"$out/requests.json"
for action in 7.ProgramLaunch; do
  grep -q "$action" "$out/requests.json" || fail "no funnel event $action"
done
echo "pictures in $out"

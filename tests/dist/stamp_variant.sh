#!/usr/bin/env bash
# Another variant stamped onto the built distributable, without a build: `show` reads the ids
# it carries, the stamped file still passes its payload check and its update query carries the
# new ids (a real start on a private X server, against the stand-in services), and the values
# configuring refuses (variant_refusals.txt) are refused without writing a file.
#   stamp_variant.sh SOURCE_DIR DIST_DIR RELEASE_DIR
set -euo pipefail
source_dir=$1 dist_dir=$2 release=$3
. "$(dirname "$0")/../support/test_script.sh"
stamp="$source_dir/scripts/stamp.sh"
export WAYLOFT_STAMP_TOOL="$release/tools/stamp/wayloft-stamp"
files=("$dist_dir"/wayloft-online-setup-*)
file=${files[0]}
[ -f "$file" ] || fail "no distributable in $dist_dir (make dist writes it)"

"$stamp" show "$file" | grep -qx 'DOWNLOADER_ID=327' || fail "the built file does not show downloader 327"
"$stamp" "$file" "$work/stamped" --downloader-id 512 --site-id 401 || fail "stamping failed"
shown=$("$stamp" show "$work/stamped")
for expected in DOWNLOADER_ID=512 SITE_ID=401 SOFTWARE_ID=0 LANGUAGE_ID=1033; do
  grep -qx "$expected" <<<"$shown" || fail "the stamped file shows $(tr '\n' ' ' <<<"$shown"), not $expected"
done

option() { tr 'A-Z_' 'a-z-' <<<"--${1#WAYLOFT_}"; }
while IFS='|' read -r setting value; do
  rm -f "$work/refused"
  if "$stamp" "$file" "$work/refused" "$(option "$setting")" "$value" 2>"$work/refusal"; then
    fail "$setting=$value was stamped"
  fi
  grep -q "$setting" "$work/refusal" || fail "the refusal of $setting=$value does not name it: $(cat "$work/refusal")"
  [ ! -e "$work/refused" ] || fail "$setting=$value left a file"
done <"$(dirname "$0")/variant_refusals.txt"

# The stamped file started for real: the launcher checks its payload, and the update query
# the program sends at start names the stamped ids.
mkdir -p "$work/home" "$work/tmp"
mkdir -m 700 "$work/runtime"
"$release/tools/stage/stage" --data "$release/demo-stage" --env-file "$work/stage.env" --record "$work/requests.jsonl" \
  >"$work/stage.log" 2>&1 &
background_pids+=($!)
for _ in $(seq 300); do [ -s "$work/stage.env" ] && break; sleep 0.1; done
[ -s "$work/stage.env" ] || fail "the stage did not start: $(cat "$work/stage.log")"
exec {display_pipe}< <(exec Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp -noreset 2>/dev/null)
background_pids+=($!)
read -r -t 30 -u "$display_pipe" number || fail "Xvfb did not start"
(
  set -a
  . "$work/stage.env"
  set +a
  export DISPLAY=":$number" NO_AT_BRIDGE=1 HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp" \
    WAYLOFT_UI_BACKEND=gtk WAYLOFT_REGISTRY_DIR="$work/home/registry"
  exec "$work/stamped" >"$work/run.log" 2>&1
) &
installer=$!
background_pids+=("$installer")
query=""
for _ in $(seq 1200); do
  query=$(grep -h '/queryDownloader' "$work/requests.jsonl" 2>/dev/null | head -n 1) && [ -n "$query" ] && break
  kill -0 "$installer" 2>/dev/null || fail "the stamped file ended: $(tail -n 5 "$work/run.log")"
  sleep 0.1
done
[ -n "$query" ] || fail "no update query within two minutes: $(tail -n 5 "$work/run.log")"
jq -e '.params.SoftWareID == "512" and .params.SiteID == "401"' <<<"$query" >/dev/null ||
  fail "the update query does not carry the stamped ids: $query"
echo "stamped 512/401: shown, started, asked the update server with them; refusals as configuring's"

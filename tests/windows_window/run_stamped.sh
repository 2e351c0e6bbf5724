#!/bin/sh
# The signed Windows program stamped as another variant without a build (scripts/stamp.sh with
# the build's demo certificate): the stamp script's own check passes (the new signature
# verifies, the version, manifest and skin are as published), `show` reads 512/401, and the
# stamped program started under Wine asks the host's update server with those ids.
#   run_stamped.sh <signed Wayloft-online-setup.exe> <wayloft-stamp> <demo-signing folder> <stage.env> <prefix> <work folder>
set -eu
signed=$1 tool=$2 certs=$3 stage_env=$4 prefix=$5 out=$6
exe=$signed  # the Wine session starts the loader for its architecture
root=$(cd "$(dirname "$0")/../.." && pwd)
fail() { echo "run_stamped: $*" >&2; exit 1; }
. "$(dirname "$0")/wine_x_session.sh"

stamped="$out/Wayloft-online-setup.exe"
rm -f "$stamped"
WAYLOFT_STAMP_TOOL=$tool WAYLOFT_SIGN_CERT=$certs/signer.pem WAYLOFT_SIGN_KEY=$certs/signer.key \
  WAYLOFT_SIGN_ROOTS=$certs/ca.pem "$root/scripts/stamp.sh" "$signed" "$stamped" --downloader-id 512 --site-id 401 ||
  fail "stamping the signed program failed"
shown=$(WAYLOFT_STAMP_TOOL=$tool "$root/scripts/stamp.sh" show "$stamped")
for expected in DOWNLOADER_ID=512 SITE_ID=401; do
  printf '%s\n' "$shown" | grep -qx "$expected" || fail "the stamped program shows $shown, not $expected"
done

. "$(dirname "$0")/host_stage_env.sh"
stage -X DELETE "$control/requests" >/dev/null

"$wine" "$stamped" >"$out/run.log" 2>&1 &
installer=$!
query=""
tries=1200
while [ -z "$query" ]; do
  query=$(stage "$control/requests" | grep '/queryDownloader' | head -n 1 || true)
  [ -n "$query" ] && break
  kill -0 "$installer" 2>/dev/null || fail "the stamped program ended: $(tail -n 5 "$out/run.log")"
  tries=$((tries - 1))
  [ $tries -gt 0 ] || fail "no update query within two minutes"
  sleep 0.1
done
kill "$installer" 2>/dev/null || true
printf '%s\n' "$query" | jq -e '.params.SoftWareID == "512" and .params.SiteID == "401"' >/dev/null ||
  fail "the update query does not carry the stamped ids: $query"
echo "stamped 512/401: signed and checked, shown, and asked the update server with them"

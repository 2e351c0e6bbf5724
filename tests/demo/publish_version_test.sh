#!/usr/bin/env bash
# Publishes a fresh setup with a throw-away code-signing certificate, serves it with the stage
# and takes it as the installer does: the update server's document, the segmented download
# with its MD5 check, the signature against the root the installer trusts.
#   publish_version_test.sh PUBLISH_SCRIPT CERT_SCRIPT WAYLOFT_SIGN STAGE CORVANE_FETCH
set -euo pipefail

publish="$1" make_certificate="$2" sign_tool="$3" stage="$4" fetch="$5"
. "$(dirname "$0")/../support/test_script.sh"

"$make_certificate" codesign "$work/signing"
cp /bin/true "$work/wayloft_setup"  # a real ELF program stands for the setup
before="$(md5sum < "$work/wayloft_setup")"

"$publish" --version 3.1.4.1 --data "$work/data" --chain "$work/signing/ca.pem" --sign-tool "$sign_tool" \
  "$work/wayloft_setup" "$work/signing/signer.pem" "$work/signing/signer.key"
[ "$(md5sum < "$work/wayloft_setup")" = "$before" ] || fail "the setup given was changed"
# Published under the one name the demo and the build use, whatever the setup's own name.
published_name="$(head -n 1 "$(dirname "$publish")/published-file-name")"
published="$work/data/$published_name"
[ -f "$published" ] || fail "nothing published at $published"
md5="$(md5sum "$published" | cut -d' ' -f1)"
size="$(stat -c %s "$published")"
entry="$(jq -c '.downloaders["327"]' "$work/data/catalog.json")"
[ "$(jq -r .Md5 <<<"$entry")" = "$md5" ] || fail "catalog Md5 is not the published file's: $entry"
[ "$(jq -r .Filesize <<<"$entry")" = "$size" ] || fail "catalog Filesize is not the published file's: $entry"
grep -q "<Md5>$md5</Md5>" "$work/data/downloader-327.xml" || fail "the document lacks the MD5"

# A URL the installer would not download from is refused before anything is published.
if "$publish" --version 3.1.4.2 --data "$work/refused" --base-url https://dl.example.com --chain "$work/signing/ca.pem" \
     --sign-tool "$sign_tool" "$work/wayloft_setup" "$work/signing/signer.pem" "$work/signing/signer.key" 2>/dev/null; then
  fail "a CDN-looking URL was published"
fi

# Links planted in the folder under the outputs' names are replaced, never written through, and
# a name with a line break and markup stays one escaped value of the document.
mkdir "$work/planted"
echo precious > "$work/victim"
for name in catalog.json.new downloader-327.xml; do ln -s ../victim "$work/planted/$name"; done
ln -s ../missing "$work/planted/catalog.json"
"$publish" --version 3.1.4.3 --data "$work/planted" --chain "$work/signing/ca.pem" --sign-tool "$sign_tool" \
  --name $'Way\nloft <b>&' "$work/wayloft_setup" "$work/signing/signer.pem" "$work/signing/signer.key" > /dev/null
[ "$(cat "$work/victim")" = precious ] && [ ! -e "$work/missing" ] || fail "a planted link was written through"
[ ! -L "$work/planted/downloader-327.xml" ] && [ ! -L "$work/planted/catalog.json" ] || fail "an output is still a link"
[ "$(jq -r '.downloaders["327"].Software_name' "$work/planted/catalog.json")" = $'Way\nloft <b>&' ] ||
  fail "the catalog lost the name"
elements="$(grep -o '<[A-Za-z0-9_]*>' "$work/planted/downloader-327.xml" | tr '\n' ' ')"
[ "$elements" = "<Downloader> <Software_id> <Software_name> <Software_version> <Process_name> <Download_url> <Extra_download_url> <Md5> <Filesize> " ] ||
  fail "the document's elements are not the nine fields: $elements"
grep -qF 'loft &lt;b&gt;&amp;</Software_name>' "$work/planted/downloader-327.xml" || fail "the name is not escaped"

"$stage" --data "$work/data" --env-file "$work/stage.env" > "$work/stage.log" 2>&1 &
background_pids+=($!)
for _ in $(seq 100); do [ -s "$work/stage.env" ] && break; sleep 0.1; done
[ -s "$work/stage.env" ] || fail "the stage did not start: $(cat "$work/stage.log")"
set -a
. "$work/stage.env"
set +a

answer="$(curl -sS --cacert "$WAYLOFT_TLS_CA_FILE" \
  "https://$WAYLOFT_UPDATE_SERVER/queryDownloader?LanguageId=0&SoftWareID=327&SiteID=1&package_type=2")"
url="$(sed -n 's|.*<Download_url>\(.*\)</Download_url>.*|\1|p' <<<"$answer")"
answered_md5="$(sed -n 's|.*<Md5>\(.*\)</Md5>.*|\1|p' <<<"$answer")"
[[ "$url" == https://127.0.0.1:*/"$published_name" ]] || fail "the update server answered no usable URL: $answer"
[ "$answered_md5" = "$md5" ] || fail "the update server answered another MD5: $answer"

"$fetch" --no-progress --md5 "$answered_md5" "$url" "$work/downloaded" || fail "the download or its MD5 check failed"
cmp -s "$work/downloaded" "$published" || fail "the download differs from the published file"
WAYLOFT_TRUST_ROOTS="$work/signing/ca.pem" "$sign_tool" verify "$work/downloaded" || fail "the signature does not verify"

# The checks are real: a changed byte fails both.
printf 'X' | dd of="$work/downloaded" bs=1 seek=100 conv=notrunc 2>/dev/null
if WAYLOFT_TRUST_ROOTS="$work/signing/ca.pem" "$sign_tool" verify "$work/downloaded" >/dev/null; then
  fail "a changed setup still verifies"
fi
[ "$(md5sum "$work/downloaded" | cut -d' ' -f1)" != "$md5" ] || fail "a changed setup has the same MD5"
echo "published, served, downloaded and verified: $url ($size bytes, MD5 $md5)"

#!/usr/bin/env bash
# A variant's values reach the configure.xml packed into its skin, and values that would
# break that XML or are not ids (variant_refusals.txt, which stamping refuses too) stop the
# configuration with a message naming them.
#   variant_configure.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
. "$(dirname "$0")/../support/test_script.sh"

configure() { cmake -S "$source_dir" -B "$work/build" -G Ninja -DWAYLOFT_TESTS=OFF "$@" >"$work/configure.log" 2>&1; }

configure -DWAYLOFT_DOWNLOADER_ID=512 -DWAYLOFT_SITE_ID=401 -DWAYLOFT_SOFTWARE_ID=12 -DWAYLOFT_LANGUAGE_ID=1041 \
  "-DWAYLOFT_PRODUCT_SIZE=Space required : 320MB" -DWAYLOFT_PRODUCT_URL=https://www.example.com/product ||
  fail "a variant does not configure: $(tail -5 "$work/configure.log")"
xml="$work/build/skin/files/configure/configure.xml"
for expected in 'name="Downloader_id" text="512"' 'name="Site_id" text="401"' 'name="Software_id" text="12"' \
  'name="Language_id" text="1041"' 'name="ProductSize" text="Space required : 320MB"' \
  'name="product_url_english" text="https://www.example.com/product"'; do
  grep -qF "$expected" "$xml" || fail "configure.xml lacks $expected"
done

while IFS='|' read -r setting value; do
  rm -rf "$work/build"
  if configure "-D$setting=$value"; then fail "$setting=$value was accepted"; fi
  grep -q "$setting" "$work/configure.log" || fail "the refusal of $setting=$value does not name it"
done <"$(dirname "$0")/variant_refusals.txt"
echo "variants configure as asked"

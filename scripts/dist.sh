#!/usr/bin/env bash
# make dist: packs the release build's installer into build/dist/ as one file named after the
# product, version and architecture, with SHA256SUMS beside it. The launcher and the program are
# stripped; any library the program links from outside the baseline (dist/baseline.txt) is
# packed with it (the release build links them all in, so none is today);
# dist/check-baseline.sh must pass on what is packed.
# A build of another variant (its downloader id not the default 327) names the file after its id.
#   scripts/dist.sh [BUILD_DIR [OUT_DIR]]   (default build/release, built with WAYLOFT_DIST_CURL_PREFIX,
#                                            into build/dist)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$root/build/release}")"
out="$(realpath -m "${2:-$root/build/dist}")"
stage="$out-stage"
program="$build/src/app/wayloft-online-setup"

version=$(sed -n 's/^project(wayloft VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
downloader_id=$(sed -n 's/^WAYLOFT_DOWNLOADER_ID:STRING=//p' "$build/CMakeCache.txt")
variant=""
[ -n "$downloader_id" ] && [ "$downloader_id" != 327 ] && variant="$downloader_id-"
name="wayloft-online-setup-$variant$version-$(uname -m)"
baseline=$(grep -v '^#' "$root/dist/baseline.txt")

rm -rf "$stage"
mkdir -p "$stage/lib" "$out"
strip --strip-all -o "$stage/wayloft-online-setup" "$program"
# Carry what the program needs from outside the baseline, with what those need in turn; the
# baseline's own libraries are the system's business.
declare -A where
while read -r soname path; do where[$soname]=$path; done < <(ldd "$program" | awk '$2 == "=>" && $3 ~ /^\// { print $1, $3 }')
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }
queue=($(needed "$program"))
while [ ${#queue[@]} -gt 0 ]; do
  soname=${queue[0]}
  queue=("${queue[@]:1}")
  grep -qxF "$soname" <<<"$baseline" && continue
  [ -f "$stage/lib/$soname" ] && continue
  [ -n "${where[$soname]:-}" ] || { echo "dist: $soname not found" >&2; exit 1; }
  strip --strip-unneeded -o "$stage/lib/$soname" "${where[$soname]}"
  queue+=($(needed "$stage/lib/$soname"))
done
"$root/dist/check-baseline.sh" "$stage"

strip --strip-all -o "$build/dist/wayloft-dist-launcher.stripped" "$build/dist/wayloft-dist-launcher"

rm -f "$out"/wayloft-online-setup-*
"$build/dist/wayloft-dist-pack" "$out/$name" "$build/dist/wayloft-dist-launcher.stripped" \
  wayloft-online-setup="$stage/wayloft-online-setup" \
  $(for lib in "$stage"/lib/*; do [ -f "$lib" ] && echo "lib/$(basename "$lib")=$lib"; done)
(cd "$out" && sha256sum "$name" >SHA256SUMS)
echo "dist: $out/$name ($(stat -c %s "$out/$name") bytes)"

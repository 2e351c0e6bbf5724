#!/usr/bin/env bash
# Builds, from Debian's own source packages, the small libraries the distributable links in
# statically instead of carrying them as shared objects: tinyxml2 and jsoncpp for the
# installer, and zstd's decoder alone for the launcher. Each is compiled with one section per
# function so the linker keeps only what is used. Cached under the given folder.
#
#   dist/build-small-libs.sh OUT_DIR  -> OUT_DIR/prefix/{include,lib/libtinyxml2.a,lib/libjsoncpp.a,lib/libzstd-decoder.a}
set -euo pipefail

out="$(realpath -m "$1")"
prefix="$out/prefix"
# The cache is this script's: another version of it builds again.
stamp=$(sha256sum <"$0" | cut -d' ' -f1)
[ "$(cat "$out/build-stamp" 2>/dev/null)" = "$stamp" ] && exit 0

root="$(cd "$(dirname "$0")/.." && pwd)"
work="$out/work"
rm -rf "$work" "$prefix"
mkdir -p "$prefix/include" "$prefix/lib" "$work/objects"
versions=""
for package in tinyxml2 libjsoncpp libzstd; do
  versions+="$package $("$root/dist/debian-source.sh" "$package" "$work")"$'\n'
done

flags=(-Os -fPIC -ffunction-sections -fdata-sections -DNDEBUG)
# Compiles the given sources into OUT_DIR/prefix/lib/NAME.
archive() {
  local name=$1; shift
  local objects=() source object
  for source in "$@"; do
    object="$work/objects/$name-$(basename "$source").o"
    case "$source" in
      *.c | *.S) cc "${flags[@]}" "${extra[@]}" -c "$source" -o "$object" ;;
      *) c++ -std=c++17 "${flags[@]}" "${extra[@]}" -c "$source" -o "$object" ;;
    esac
    objects+=("$object")
  done
  ar rcs "$prefix/lib/$name" "${objects[@]}"
}

extra=()
archive libtinyxml2.a "$work/src/tinyxml2/tinyxml2.cpp"
cp "$work/src/tinyxml2/tinyxml2.h" "$prefix/include/"

json="$work/src/libjsoncpp"
extra=(-I "$json/include" -I "$json/src/lib_json")
archive libjsoncpp.a "$json"/src/lib_json/*.cpp
cp -r "$json/include/json" "$prefix/include/"

# The decoder only, without the decoders of zstd's pre-1.0 formats (the packer writes the
# current one). Built for speed, not size: it is on the path to the first window, and at -Os it
# takes twice as long for 30 KB less.
zstd="$work/src/libzstd/lib"
flags=(-O2 -fPIC -ffunction-sections -fdata-sections -DNDEBUG)
extra=(-I "$zstd" -I "$zstd/common" -DZSTD_LEGACY_SUPPORT=0 -DZSTD_STRIP_ERROR_STRINGS)
archive libzstd-decoder.a "$zstd"/common/*.c "$zstd"/decompress/*.c "$zstd"/decompress/*.S
mkdir -p "$prefix/include/zstd-decoder"
cp "$zstd/zstd.h" "$zstd/zstd_errors.h" "$prefix/include/zstd-decoder/"

printf '%s' "$versions" >"$out/source-versions"
echo "$stamp" >"$out/build-stamp"
rm -rf "$work"

#!/usr/bin/env bash
# Builds, from Debian's own source packages, the small libraries the distributable links in
# statically instead of carrying them as shared objects: tinyxml2 and jsoncpp for the
# installer, and zstd's decoder alone for the launcher. Each is compiled with one section per
# function so the linker keeps only what is used. Kept in the machine-wide library cache
# (scripts/library-cache.sh) and copied to the given folder.
#
#   dist/build-small-libs.sh OUT_DIR  -> OUT_DIR/prefix/{include,lib/libtinyxml2.a,lib/libjsoncpp.a,lib/libzstd-decoder.a}
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/library-cache.sh"
packages=(tinyxml2 libjsoncpp libzstd)

# build PREFIX: the three from their source packages, installed into PREFIX.
build() {
  local prefix=$1 work
  work="$(dirname "$prefix")/work"
  mkdir -p "$prefix/include" "$prefix/lib" "$prefix/share/source-versions" "$work/objects"
  for package in "${packages[@]}"; do
    "$root/dist/debian-source.sh" "$package" "$work" >"$prefix/share/source-versions/$package"
  done

  flags=(-Os -fPIC -ffunction-sections -fdata-sections -DNDEBUG)
  # Compiles the given sources into PREFIX/lib/NAME.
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

  rm -rf "$work"
}

# The cache runs this script again to build into a prefix of its own.
if [ "${1:-}" = --build-into ]; then
  build "$2"
  exit 0
fi

# What the libraries are made of: this script, the sources and the compiler.
key="script $(sha256sum <"$0" | cut -d' ' -f1)
compiler $(cc --version | head -n 1)"
for package in "${packages[@]}"; do
  key+=$'\n'"source $package $("$root/dist/debian-source.sh" --version "$package")"
done
entry=$(cache_entry linux-small-libs "$key" "$0" --build-into)
cache_install "$(realpath -m "$1")" "$entry"

#!/usr/bin/env bash
# Builds the libraries the Windows program links, for one mingw-w64 target, from Debian's own
# source packages: libcurl (Schannel, HTTP and HTTPS only), tinyxml2, jsoncpp, minizip (zlib's
# contrib) and easylogging++. zlib itself comes from libz-mingw-w64-dev.
#
#   scripts/build-windows-deps.sh <triplet> <folder> [tests]   -> <folder>/<triplet>/prefix
#
# With "tests", GoogleTest too, from the sources Debian's googletest package installs in
# /usr/src/googletest, for the suites that run under Wine.
#
# Each library is built once per machine into the machine-wide library cache
# (scripts/library-cache.sh), keyed by this script, the toolchain file, the target, its source
# package's version and the cross compiler's packages; the folder gets a copy of them. The
# source packages come through dist/debian-source.sh, which never changes the system's apt
# configuration.
set -euo pipefail

triplet=${1:?triplet, e.g. i686-w64-mingw32}
out=$(mkdir -p "${2:?folder}" && cd "$2" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/library-cache.sh"
jobs=${JOBS:-2}

log() { echo "windows-deps[$triplet]: $*" >&2; }

# fetch <source package> <work folder>: unpacks the package into <work>/src/<package>; prints
# that folder.
fetch() {
  log "source package $1"
  "$root/dist/debian-source.sh" "$1" "$2" >/dev/null || return 1
  echo "$2/src/$1"
}

cmake_for_windows() {  # cmake_for_windows <prefix> <cmake options...>
  local prefix=$1
  shift
  cmake -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/MingwToolchain.cmake" -DWAYLOFT_MINGW_TRIPLET="$triplet" \
    -DWAYLOFT_WINDOWS_DEPS="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@"
}

build_cmake() {  # build_cmake <prefix> <source folder> <cmake options...>
  local prefix=$1 src=$2 work
  shift 2
  work="$(dirname "$prefix")/build"
  cmake_for_windows "$prefix" -S "$src" -B "$work" "$@" >/dev/null
  cmake --build "$work" -j "$jobs" >/dev/null
  cmake --install "$work" >/dev/null
}

# Each build_<name> <prefix> installs one library into <prefix>, its work beside it.
work_of() { echo "$(dirname "$1")/work"; }

# Only what the program links: HTTP and HTTPS over Schannel with zlib, every other protocol,
# feature and optional library off (as the Linux distributable's build, dist/build-curl.sh).
build_curl() {
  build_cmake "$1" "$(fetch curl "$(work_of "$1")")" \
    -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF -DBUILD_LIBCURL_DOCS=OFF \
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBPSL=OFF \
    -DUSE_LIBIDN2=OFF -DUSE_NGHTTP2=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DCURL_ZLIB=ON \
    -DHTTP_ONLY=ON -DCURL_DISABLE_LDAP=ON -DENABLE_UNIX_SOCKETS=OFF -DCURL_STATICLIB=ON \
    -DCURL_DISABLE_COOKIES=ON -DCURL_DISABLE_ALTSVC=ON -DCURL_DISABLE_HSTS=ON -DCURL_DISABLE_DOH=ON \
    -DCURL_DISABLE_NETRC=ON -DCURL_DISABLE_MIME=ON -DCURL_DISABLE_NTLM=ON -DCURL_DISABLE_GETOPTIONS=ON \
    -DCURL_DISABLE_PROGRESS_METER=ON -DCURL_DISABLE_KERBEROS_AUTH=ON -DCURL_DISABLE_NEGOTIATE_AUTH=ON \
    -DENABLE_IPV6=ON -DCURL_LTO=OFF
  rm -rf "$(work_of "$1")"
}

build_tinyxml2() {
  build_cmake "$1" "$(fetch tinyxml2 "$(work_of "$1")")" -Dtinyxml2_BUILD_TESTING=OFF -DBUILD_TESTING=OFF
  rm -rf "$(work_of "$1")"
}

build_jsoncpp() {
  build_cmake "$1" "$(fetch libjsoncpp "$(work_of "$1")")" -DJSONCPP_WITH_TESTS=OFF \
    -DJSONCPP_WITH_POST_BUILD_UNITTEST=OFF -DJSONCPP_WITH_PKGCONFIG_SUPPORT=OFF -DBUILD_OBJECT_LIBS=OFF \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON -DJSONCPP_WITH_CMAKE_PACKAGE=ON
  rm -rf "$(work_of "$1")"
}

# zlib's source package carries minizip in contrib/minizip without a build of its own for mingw:
# the three files the reader and writer need, compiled into one archive.
build_minizip() {
  local prefix=$1 src out
  src=$(fetch zlib "$(work_of "$prefix")")/contrib/minizip
  out="$(dirname "$prefix")/objects"
  mkdir -p "$out" "$prefix/include/minizip" "$prefix/lib"
  for f in ioapi unzip zip iowin32; do
    "$triplet-gcc-posix" -O2 -c "$src/$f.c" -o "$out/$f.o"
  done
  "$triplet-ar" rcs "$prefix/lib/libminizip.a" "$out"/*.o
  cp "$src"/{ioapi,unzip,zip,iowin32,crypt}.h "$prefix/include/minizip/"
  rm -rf "$(work_of "$prefix")" "$out"
}

# easylogging++ is one header and one source file; the program compiles the source itself.
# Debian's libeasyloggingpp-dev (which the Linux build installs) ships both as they are in the
# source package, so a mirror without the source package's files still serves.
build_easyloggingpp() {
  local prefix=$1 src
  mkdir -p "$prefix/include"
  if src=$(fetch easyloggingpp "$(work_of "$prefix")" 2>/dev/null); then
    cp "$src/src/easylogging++.h" "$src/src/easylogging++.cc" "$prefix/include/"
  else
    log "easyloggingpp: source package unavailable, taking libeasyloggingpp-dev's files"
    cp /usr/include/easylogging++.h /usr/include/easylogging++.cc "$prefix/include/"
  fi
  rm -rf "$(work_of "$prefix")"
}

build_googletest() {
  build_cmake "$1" /usr/src/googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF
}

# The cache runs this script again to build one library: <triplet> <folder> --build <name> <prefix>.
if [ "${3:-}" = --build ]; then
  "build_$4" "$5"
  exit 0
fi

# What every library of this target is made of: this script, the toolchain file, the target and
# the cross compiler's packages.
arch=${triplet%%-*}
arch=${arch//_/-}
common_key="script $(sha256sum <"$0" | cut -d' ' -f1)
toolchain $(sha256sum <"$root/cmake/MingwToolchain.cmake" | cut -d' ' -f1)
target $triplet
compiler $("$triplet-gcc-posix" --version | head -n 1)
$(installed_versions "gcc-mingw-w64-$arch-posix" "g++-mingw-w64-$arch-posix" "mingw-w64-$arch-dev" \
    mingw-w64-common libz-mingw-w64-dev cmake)"
# Each library's source: its source package's listed version, or the Debian package it comes from.
source_of() {
  case $1 in
    curl | tinyxml2 | zlib) "$root/dist/debian-source.sh" --version "$1" ;;
    jsoncpp) "$root/dist/debian-source.sh" --version libjsoncpp ;;
    minizip) "$root/dist/debian-source.sh" --version zlib ;;
    easyloggingpp) echo "$("$root/dist/debian-source.sh" --version easyloggingpp 2>/dev/null || echo none)" \
                        "$(installed_versions libeasyloggingpp-dev)" ;;
    googletest) installed_versions googletest ;;
  esac
}

libraries=(easyloggingpp tinyxml2 jsoncpp minizip curl)
if [ "${3:-}" = tests ]; then libraries+=(googletest); fi
entries=()
total=$SECONDS
for name in "${libraries[@]}"; do
  start=$SECONDS
  entries+=("$(cache_entry "windows-$triplet-$name" "$common_key
library $name $(source_of "$name")" "$0" "$triplet" "$out" --build "$name")")
  [ $((SECONDS - start)) -lt 5 ] || log "$name built in $((SECONDS - start)) s"
done
cache_install "$out/$triplet" "${entries[@]}"
log "ready in $out/$triplet/prefix ($((SECONDS - total)) s)"

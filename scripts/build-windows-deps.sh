#!/usr/bin/env bash
# Builds the libraries the Windows program links, for one mingw-w64 target, from Debian's own
# source packages: libcurl (Schannel, HTTP and HTTPS only), tinyxml2, jsoncpp, minizip (zlib's
# contrib) and easylogging++. zlib itself comes from libz-mingw-w64-dev.
#
#   scripts/build-windows-deps.sh <triplet> <cache folder> [tests]
#
# With "tests", GoogleTest too, from the sources Debian's googletest package installs in
# /usr/src/googletest, for the suites that run under Wine.
#
# The source packages are fetched with `apt-get source` through a private apt state under the
# cache folder whose deb-src lines point at the archives this machine's own apt sources name;
# the system's apt configuration is never changed. Each library is built once: a finished one
# leaves a stamp in <cache>/<triplet>/stamps and later runs skip it.
set -euo pipefail

triplet=${1:?triplet, e.g. i686-w64-mingw32}
cache=$(mkdir -p "${2:?cache folder}" && cd "$2" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-2}
prefix=$cache/$triplet/prefix
stamps=$cache/$triplet/stamps
work=$cache/$triplet/build
sources=$cache/sources
mkdir -p "$prefix" "$stamps" "$work" "$sources"

log() { echo "windows-deps[$triplet]: $*"; }

# --- source packages ------------------------------------------------------------------------
apt_state=$cache/apt
apt_options=(
  -o "Dir::Etc::SourceList=$apt_state/sources.list" -o "Dir::Etc::SourceParts=$apt_state/sources.list.d"
  -o "Dir::State=$apt_state/state" -o "Dir::Cache=$apt_state/cache" -o "Debug::NoLocking=1"
  -o "APT::Sandbox::User=$(id -un)" -o "Acquire::Languages=none"
)

# deb-src lines for every Debian archive the system's apt sources list (one-line and deb822 files).
write_source_list() {
  mkdir -p "$apt_state/sources.list.d" "$apt_state/state/lists/partial" "$apt_state/cache/archives/partial"
  {
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -f "$f" ] || continue
      sed -n -E 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$f"
    done
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      awk '
        function flush() {
          if (types ~ /(^| )deb( |$)/ && uris != "" && enabled != "no") {
            n = split(uris, u, " "); m = split(suites, s, " ")
            for (i = 1; i <= n; i++) for (j = 1; j <= m; j++)
              printf "deb-src %s%s %s %s\n", (signed != "" ? "[signed-by=" signed "] " : ""), u[i], s[j], comps
          }
          types = uris = suites = comps = signed = enabled = ""
        }
        /^[[:space:]]*#/ { next }
        /^[[:space:]]*$/ { flush(); next }
        { key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^ /, "")
          if (key == "types") types = $0; else if (key == "uris") uris = $0
          else if (key == "suites") suites = $0; else if (key == "components") comps = $0
          else if (key == "signed-by") signed = $0; else if (key == "enabled") enabled = tolower($0) }
        END { flush() }' "$f"
    done
  } | grep -E '(debian|ubuntu)' | sort -u > "$apt_state/sources.list"
  if [ ! -s "$apt_state/sources.list" ]; then
    echo "windows-deps: no Debian archive found in /etc/apt/sources*" >&2
    exit 1
  fi
}

# fetch <source package> <folder glob>: unpacks the package under $sources once; prints its folder.
fetch() {
  local package=$1 pattern=$2 folder
  folder=$(find "$sources" -maxdepth 1 -type d -name "$pattern" | head -n 1)
  if [ -z "$folder" ]; then
    if [ ! -f "$apt_state/updated" ]; then
      write_source_list
      log "apt-get update (private state in $apt_state)" >&2
      apt-get "${apt_options[@]}" update -qq >&2
      touch "$apt_state/updated"
    fi
    log "apt-get source $package" >&2
    # The newest version first; a mirror that lacks the update's files still has the release's.
    (cd "$sources" && { apt-get "${apt_options[@]}" source -qq --only-source "$package" >&2 ||
      apt-get "${apt_options[@]}" source -qq --only-source "$package/$(. /etc/os-release && echo "$VERSION_CODENAME")" >&2; }) || true
    folder=$(find "$sources" -maxdepth 1 -type d -name "$pattern" | head -n 1)
  fi
  [ -n "$folder" ] || { echo "windows-deps: $package did not unpack" >&2; exit 1; }
  echo "$folder"
}

cmake_for_windows() {
  cmake -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/MingwToolchain.cmake" -DWAYLOFT_MINGW_TRIPLET="$triplet" \
    -DWAYLOFT_WINDOWS_DEPS="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@"
}

build_cmake() {  # build_cmake <name> <source folder> <cmake options...>
  local name=$1 src=$2
  shift 2
  rm -rf "$work/$name"
  cmake_for_windows -S "$src" -B "$work/$name" "$@" >/dev/null
  cmake --build "$work/$name" -j "$jobs" >/dev/null
  cmake --install "$work/$name" >/dev/null
}

step() {  # step <name> <function>: runs a build once
  local name=$1
  [ -f "$stamps/$name" ] && return 0
  local start=$SECONDS
  log "building $name"
  "$2"
  touch "$stamps/$name"
  log "$name built in $((SECONDS - start)) s"
}

build_curl() {
  build_cmake curl "$(fetch curl 'curl-[0-9]*')" \
    -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF -DBUILD_LIBCURL_DOCS=OFF \
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBPSL=OFF \
    -DUSE_LIBIDN2=OFF -DUSE_NGHTTP2=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DCURL_ZLIB=ON \
    -DHTTP_ONLY=ON -DCURL_DISABLE_LDAP=ON -DENABLE_UNIX_SOCKETS=OFF -DCURL_STATICLIB=ON \
    -DCURL_DISABLE_COOKIES=ON -DCURL_DISABLE_ALTSVC=ON -DCURL_DISABLE_HSTS=ON -DCURL_DISABLE_DOH=ON \
    -DCURL_DISABLE_NETRC=ON -DCURL_DISABLE_MIME=ON -DCURL_DISABLE_NTLM=ON -DCURL_DISABLE_GETOPTIONS=ON \
    -DCURL_DISABLE_KERBEROS_AUTH=ON -DCURL_DISABLE_NEGOTIATE_AUTH=ON -DENABLE_IPV6=ON -DCURL_LTO=OFF
}

build_tinyxml2() {
  build_cmake tinyxml2 "$(fetch tinyxml2 'tinyxml2-[0-9]*')" -Dtinyxml2_BUILD_TESTING=OFF -DBUILD_TESTING=OFF
}

build_jsoncpp() {
  build_cmake jsoncpp "$(fetch libjsoncpp 'libjsoncpp-[0-9]*')" -DJSONCPP_WITH_TESTS=OFF \
    -DJSONCPP_WITH_POST_BUILD_UNITTEST=OFF -DJSONCPP_WITH_PKGCONFIG_SUPPORT=OFF -DBUILD_OBJECT_LIBS=OFF \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON -DJSONCPP_WITH_CMAKE_PACKAGE=ON
}

# zlib's source package carries minizip in contrib/minizip without a build of its own for mingw:
# the three files the reader and writer need, compiled into one archive.
build_minizip() {
  local src out
  src=$(fetch zlib 'zlib-[0-9]*')/contrib/minizip
  out=$work/minizip
  rm -rf "$out" && mkdir -p "$out" "$prefix/include/minizip" "$prefix/lib"
  for f in ioapi unzip zip iowin32; do
    "$triplet-gcc-posix" -O2 -c "$src/$f.c" -o "$out/$f.o"
  done
  "$triplet-ar" rcs "$prefix/lib/libminizip.a" "$out"/*.o
  cp "$src"/{ioapi,unzip,zip,iowin32,crypt}.h "$prefix/include/minizip/"
}

# easylogging++ is one header and one source file; the program compiles the source itself.
# Debian's libeasyloggingpp-dev (which the Linux build installs) ships both as they are in the
# source package, so a mirror without the source package's files still serves.
build_easyloggingpp() {
  local src
  mkdir -p "$prefix/include"
  if src=$(fetch easyloggingpp 'easyloggingpp-[0-9]*' 2>/dev/null); then
    cp "$src/src/easylogging++.h" "$src/src/easylogging++.cc" "$prefix/include/"
  else
    log "easyloggingpp: source package unavailable, taking libeasyloggingpp-dev's files"
    cp /usr/include/easylogging++.h /usr/include/easylogging++.cc "$prefix/include/"
  fi
}

build_googletest() {
  build_cmake googletest /usr/src/googletest -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF
}

total=$SECONDS
step easyloggingpp build_easyloggingpp
step tinyxml2 build_tinyxml2
step jsoncpp build_jsoncpp
step minizip build_minizip
step curl build_curl
if [ "${3:-}" = tests ]; then step googletest build_googletest; fi
log "ready in $prefix ($((SECONDS - total)) s)"

#!/usr/bin/env bash
# Builds the libcurl the distributable links in: Debian's own source package of curl, HTTP(S)
# only, static, on OpenSSL, without the optional libraries (LDAP, SSH, RTMP, GSSAPI, IDN, PSL,
# HTTP/2) whose closure would make the file several megabytes larger, and without the parts the
# installer never asks for (cookies, forms, netrc, DoH, Alt-Svc, HSTS, NTLM, curl's own
# progress meter). Optimised for speed, not size: the size-optimised build cost the download
# engine about a fifth more processor time per byte, for 7 KB less in the file. The source
# comes from the mirror the system's apt already uses; the result is kept in the machine-wide
# library cache (scripts/library-cache.sh) and copied to the given folder.
#
#   dist/build-curl.sh OUT_DIR      -> OUT_DIR/prefix/{include,lib/libcurl.a,lib/cmake/CURL}
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/library-cache.sh"

# build PREFIX: curl from its source package, installed into PREFIX.
build() {
  local prefix=$1 version
  local work
  work="$(dirname "$prefix")/work"
  version=$("$root/dist/debian-source.sh" curl "$work")
  cmake -S "$work/src/curl" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_C_FLAGS=-ffunction-sections -fdata-sections -fno-asynchronous-unwind-tables" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF \
    -DHTTP_ONLY=ON -DCURL_USE_OPENSSL=ON -DOPENSSL_USE_STATIC_LIBS=ON -DCURL_ZLIB=ON \
    -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DCURL_USE_LIBPSL=OFF -DCURL_USE_LIBSSH2=OFF \
    -DCURL_USE_GSSAPI=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DCURL_DISABLE_LDAP=ON \
    -DENABLE_UNIX_SOCKETS=OFF -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none -DCURL_CA_FALLBACK=OFF \
    -DCURL_DISABLE_COOKIES=ON -DCURL_DISABLE_MIME=ON -DCURL_DISABLE_NETRC=ON -DCURL_DISABLE_DOH=ON \
    -DCURL_DISABLE_ALTSVC=ON -DCURL_DISABLE_HSTS=ON -DCURL_DISABLE_NTLM=ON \
    -DCURL_DISABLE_PROGRESS_METER=ON -DCURL_DISABLE_GETOPTIONS=ON \
    >"$work/configure.log" || { cat "$work/configure.log"; return 1; }
  cmake --build "$work/build" -j "${JOBS:-$(nproc)}" >"$work/build.log" || { tail -50 "$work/build.log"; return 1; }
  cmake --install "$work/build" >/dev/null
  mkdir -p "$prefix/share/source-versions"
  echo "$version" >"$prefix/share/source-versions/curl"
  rm -rf "$work"
}

# The cache runs this script again to build into a prefix of its own.
if [ "${1:-}" = --build-into ]; then
  build "$2"
  exit 0
fi

# What the library is made of: this script, the source, the compiler and what it compiles against.
key="script $(sha256sum <"$0" | cut -d' ' -f1)
source curl $("$root/dist/debian-source.sh" --version curl)
compiler $(cc --version | head -n 1)
$(installed_versions cmake libssl-dev zlib1g-dev)"
entry=$(cache_entry linux-curl "$key" "$0" --build-into)
cache_install "$(realpath -m "$1")" "$entry"

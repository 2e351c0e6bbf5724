#!/usr/bin/env bash
# Builds the libcurl the distributable links in: Debian's own source package of curl, HTTP(S)
# only, static, on OpenSSL, without the optional libraries (LDAP, SSH, RTMP, GSSAPI, IDN, PSL,
# HTTP/2) whose closure would make the file several megabytes larger, and without the parts the
# installer never asks for (cookies, forms, netrc, DoH, Alt-Svc, HSTS, NTLM, curl's own
# progress meter). Optimised for speed, not size: the size-optimised build cost the download
# engine about a fifth more processor time per byte, for 7 KB less in the file. The source
# comes from the mirror the system's apt already uses; the result is cached under the given folder.
#
#   dist/build-curl.sh OUT_DIR      -> OUT_DIR/prefix/{include,lib/libcurl.a,lib/cmake/CURL}
set -euo pipefail

out="$(realpath -m "$1")"
prefix="$out/prefix"
# The cache is this script's: another version of it builds again.
stamp=$(sha256sum <"$0" | cut -d' ' -f1)
[ -f "$prefix/lib/libcurl.a" ] && [ "$(cat "$out/build-stamp" 2>/dev/null)" = "$stamp" ] && exit 0

root="$(cd "$(dirname "$0")/.." && pwd)"
work="$out/work"
rm -rf "$work" "$prefix"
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
  >"$out/configure.log"
cmake --build "$work/build" -j "${JOBS:-$(nproc)}" >"$out/build.log"
cmake --install "$work/build" >/dev/null
echo "$version" >"$out/source-version"
echo "$stamp" >"$out/build-stamp"
rm -rf "$work"

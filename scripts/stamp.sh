#!/usr/bin/env bash
# Another variant of a built installer in seconds, without a compiler: writes the variant's
# settings (cmake/Variant.cmake) into the configure.xml packed in a built file, and signs a
# Windows program again, then checks it as make windows does.
#   scripts/stamp.sh show FILE
#   scripts/stamp.sh FILE OUTPUT [--downloader-id N] [--software-id N] [--site-id N]
#                    [--language-id N] [--product-size TEXT] [--product-url URL]
# FILE: the distributable (build/dist/...), the Linux program, or the Windows program. Values
# configuring refuses are refused. A Windows program is signed with WAYLOFT_SIGN_CERT and
# WAYLOFT_SIGN_KEY (and the other WAYLOFT_SIGN_* of scripts/sign-windows.sh), by default the
# demo certificate of build/windows, and checked against WAYLOFT_SIGN_ROOTS (default: that
# demo certificate's CA, or the system's roots for a certificate of your own).
#   WAYLOFT_STAMP_TOOL   the wayloft-stamp program (default build/release/tools/stamp/wayloft-stamp)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
tool="${WAYLOFT_STAMP_TOOL:-$root/build/release/tools/stamp/wayloft-stamp}"
[ -x "$tool" ] || { echo "stamp: $tool is not built (make build, or set WAYLOFT_STAMP_TOOL)" >&2; exit 1; }

if [ "${1:-}" = show ] || [ $# -lt 2 ]; then exec "$tool" "$@"; fi
in=$1 out=$2
shift 2
[ "$(head -c 2 "$in")" = MZ ] || exec "$tool" "$in" "$out" "$@"

# A Windows program: stamped unsigned beside OUTPUT, then signed into OUTPUT and checked.
demo="$root/build/windows/demo-signing"
if [ -z "${WAYLOFT_SIGN_CERT:-}" ]; then
  export WAYLOFT_SIGN_CERT="$demo/signer.pem" WAYLOFT_SIGN_KEY="$demo/signer.key"
  roots="${WAYLOFT_SIGN_ROOTS:-$demo/ca.pem}"
else
  roots="${WAYLOFT_SIGN_ROOTS:-/etc/ssl/certs/ca-certificates.crt}"
fi
unsigned="$out.unsigned"
trap 'rm -f "$unsigned"' EXIT
"$tool" "$in" "$unsigned" "$@" 2> >(grep -v 'carries no signature now' >&2)
bash "$root/scripts/sign-windows.sh" "$unsigned" "$out"
version=$(sed -n 's/^project(wayloft VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
python3 "$root/scripts/check-windows-program.py" "$out" "$roots" "$version"

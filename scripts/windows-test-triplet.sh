#!/bin/sh
# Prints the mingw-w64 target the Windows suites are built for (make test-windows): i686, the
# target that ships, run by 32-bit Wine, where the kernel runs 32-bit programs; else x86_64
# under 64-bit Wine, said on standard error. Installs what the suites need first.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" windows-tests >&2
if /usr/lib/wine/wine --version >/dev/null 2>&1; then
  echo i686-w64-mingw32
else
  echo "windows tests: this kernel runs no 32-bit program (32-bit Wine fails to start), so the" \
       "suites run the x86_64 build under 64-bit Wine, not the i686 target that ships" >&2
  echo x86_64-w64-mingw32
fi

#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the demo and the benchmarks need.
# Idempotent: asks apt only for what is missing; works as root or through sudo.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config
  # libraries the installer links
  libcurl4-openssl-dev libssl-dev zlib1g-dev libminizip-dev libtinyxml2-dev libjsoncpp-dev
  libeasyloggingpp-dev libsqlite3-dev libgtk-3-dev libx11-dev libxrandr-dev libwayland-dev
  gsettings-desktop-schemas libglib2.0-bin
  # stand-in services, tests and benchmarks
  libcpp-httplib-dev libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth nginx aria2 osslsigncode curl openssl procps time dbus-daemon
  fonts-noto-core fonts-noto-cjk
  # the distributable (make dist): the launcher's decompressor, the clean-root test
  libzstd-dev dpkg-dev debootstrap
  # the window driven through the accessibility bus, and on a headless Wayland compositor
  at-spi2-core python3-pyatspi weston
  # the test compositor's seat (a module of the tests', tests/support/weston_seat)
  libweston-10-dev
  # the demo prints the funnel events the stage received; publish-version.sh writes the catalog
  jq
)
# `install-deps.sh fuzz`: clang with libFuzzer for `make fuzz` only.
if [ "${1:-}" = fuzz ]; then
  packages+=(clang-14 libclang-rt-14-dev)
fi
# `install-deps.sh windows`: the mingw-w64 cross compilers, zlib for them, and apt-get source's
# unpacker for the libraries built from Debian's source packages (make windows).
# `install-deps.sh windows-tests`: those, Wine (32-bit, which runs the i686 program that ships, and
# 64-bit) and GoogleTest's sources to run the portable suites as Windows programs (make test-windows).
if [ "${1:-}" = windows ] || [ "${1:-}" = windows-tests ]; then
  packages+=(g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
             gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev dpkg-dev)
fi
if [ "${1:-}" = windows-tests ]; then
  packages+=(wine64 wine32:i386 googletest)
fi
# `install-deps.sh loaded`: the processor load of `make test-loaded`.
if [ "${1:-}" = loaded ]; then
  packages+=(stress)
fi

missing=()
for p in "${packages[@]}"; do
  if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != "install ok installed" ]; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo -n)
else
  echo "install-deps: missing ${missing[*]}; run as root or install sudo" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# 32-bit packages (wine32) come from the i386 architecture, added once; the update below then
# fetches its lists.
if printf '%s\n' "${missing[@]}" | grep -q ':i386$' &&
   ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${as_root[@]}" dpkg --add-architecture i386
fi
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

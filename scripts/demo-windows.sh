#!/usr/bin/env bash
# make demo TARGET=windows: a whole install of the Windows demo product by the Windows program
# under Wine (i686 under 32-bit Wine where the kernel runs 32-bit programs), against the
# stand-in services on loopback (run on the host). With a display the window opens there and
# you click; without one (or DEMO_HEADLESS=1) a private X server runs it and the window is
# driven through the flow, with a picture of each stage. The same scripts as the Windows install
# tests; everything stays under build/demo-windows/.
#
#   scripts/demo-windows.sh WINDOWS_TEST_BUILD LINUX_TEST_BUILD
#   (make demo TARGET=windows: build/windows-test-<arch> and build/test, built by make first)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
windows_build="$(realpath "$1")"
linux_build="$(realpath "$2")"
demo="$root/build/demo-windows"
installer="$windows_build/src/app/windows/Wayloft-online-setup.exe"
stage_data="$windows_build/host-stage-data"
drive="$linux_build/tools/ui-drive/wayloft-ui-drive"
stage_bin="$linux_build/tools/stage/stage"
host_stage="$root/tests/windows/host_stage.sh"
fail() { printf 'demo: %s\n' "$*" >&2; exit 1; }
say() { printf '\n== %s\n' "$*"; }

for file in "$installer" "$stage_data/wayloft_setup.exe" "$drive" "$stage_bin"; do
  [ -e "$file" ] || fail "$file is missing (make demo TARGET=windows builds it)"
done

# A fresh demo folder; the Wine prefix is kept (making one takes some 20 s), and the install
# script clears what an earlier run installed in it.
mkdir -p "$demo"
find "$demo" -mindepth 1 -maxdepth 1 ! -name wine-prefix -exec rm -rf {} +

say "Starting the stand-in services on loopback"
sh "$host_stage" "$stage_bin" "$demo/stage" --up "$stage_data"
trap 'sh "$host_stage" "$stage_bin" "$demo/stage" --down' EXIT
trap 'exit 130' INT TERM
grep -E '^WAYLOFT_(UPDATE_SERVER|LOG_SERVER|TEST_STAGE_HTTPS)=' "$demo/stage/stage.env"

mode=driven
if [ "${DEMO_HEADLESS:-0}" != 1 ] && [ -n "${DISPLAY:-}" ] && ASAN_OPTIONS=detect_leaks=0 "$drive" probe 2>/dev/null; then
  mode=by-hand
  say "Opening the Windows installer under Wine on $DISPLAY"
else
  say "No display: driving the Windows installer under Wine on a private X server"
fi
case "$(basename "$windows_build")" in
  *i686*) echo "Program: $installer (i686, the target that ships, under 32-bit Wine)" ;;
  *) echo "Program: $installer (x86_64 under 64-bit Wine: this kernel runs no 32-bit program)" ;;
esac
echo "Wine prefix: $demo/wine-prefix"
case_name=happy
[ "$mode" = by-hand ] && case_name=by-hand
sh "$root/tests/windows_window/run_install.sh" "$installer" "$drive" "$demo/stage/stage.env" "$demo/wine-prefix" \
  "$demo/screenshots" "$case_name" || fail "the install did not complete (see above and $demo/screenshots)"

say "Funnel events the stage received (category / action / label)"
jq -r 'select(.path == "/collect") | "  \(.params.ec) / \(.params.ea) / \(.params.el // "")"' \
  "$demo/screenshots/requests.json"
echo
echo "Installed: $(find "$demo/wine-prefix/drive_c" -name Wayloft.exe -path '*Corvane*' | head -n 1)"
echo "Screenshots: $demo/screenshots"
echo "Installer log: $demo/screenshots/installer.log"

#!/bin/sh
# Runs Windows test programs under Wine, an i686 one under 32-bit Wine, an x86_64 one under 64-bit
# Wine (tests/windows/wine_loader.sh), in a 64-bit prefix of the build tree's own:
#   wine_run.sh <prefix> --up        makes the prefix on first use (~20 s) and keeps its server
#                                    running, so each suite then starts in about a second
#   wine_run.sh <prefix> --down      stops that server
#   wine_run.sh <prefix> <program.exe> [arguments]
set -eu
prefix=$1
shift
. "$(dirname "$0")/wine_loader.sh"
wine=$wine64
export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko installers, no menu entries, no window: the suites are console programs.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
# A suite against the stand-in services (tests/windows/host_stage.sh) gets their settings; the
# CA file is named through drive Z:, Wine's view of the host's root.
if [ -n "${WAYLOFT_WINE_STAGE_ENV:-}" ]; then
  set -a
  . "$WAYLOFT_WINE_STAGE_ENV"
  set +a
  WAYLOFT_TLS_CA_FILE="Z:$(printf %s "$WAYLOFT_TLS_CA_FILE" | tr / '\\')"
fi
case "${1:-}" in
  --up)
    mkdir -p "$prefix"
    # Neither keeps the caller's output open: CTest waits for every holder of its pipe. A server
    # already running for the prefix is left as it is.
    fresh=true
    [ -f "$prefix/system.reg" ] && fresh=false
    "$server" -p </dev/null >/dev/null 2>&1 || true
    "$wine" wineboot.exe --init </dev/null >/dev/null 2>&1
    # Wine's null display driver: windows are made and get their messages without any X server
    # (the single-instance window); nothing is drawn. A fresh prefix's desktop was started by
    # wineboot with the default driver, which makes no windows without a display: the server
    # restarts, so the next desktop starts with the null one.
    if $fresh; then
      "$wine" reg.exe add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1
      "$server" -k 2>/dev/null || true
      "$server" -w 2>/dev/null || true
      "$server" -p </dev/null >/dev/null 2>&1 || true
      "$wine" wineboot.exe </dev/null >/dev/null 2>&1
    fi
    ;;
  --down)
    "$server" -k 2>/dev/null || true
    ;;
  *)
    exec "$(wine_for "$1")" "$@"
    ;;
esac

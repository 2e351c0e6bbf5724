# Sourced by the window tests: Wine with its X11 driver on a private X server, in a 64-bit prefix
# of the test's own (the suites' prefix uses the null driver, which draws nothing). Needs $exe,
# $prefix and $out; sets $wine (the loader for $exe: 32-bit Wine for an i686 program), $server
# and DISPLAY; the exit trap stops both servers.
# wine_display=host (make demo with a screen) keeps the caller's $DISPLAY instead.
. "$(dirname "$0")/../windows/wine_loader.sh"
wine=$(wine_for "$exe")
export WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset WAYLAND_DISPLAY
mkdir -p "$prefix" "$out"
prefix=$(realpath "$prefix")
export WINEPREFIX="$prefix"
rm -f "$out/display"
if [ "${wine_display:-private}" = host ] && [ -n "${DISPLAY:-}" ]; then
  trap '"$server" -k 2>/dev/null || true' EXIT
else
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$out/display" </dev/null >/dev/null 2>&1 &
  xvfb=$!
  trap '"$server" -k 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true' EXIT
  tries=0
  while [ ! -s "$out/display" ]; do
    tries=$((tries + 1))
    [ $tries -le 100 ] || { echo "Xvfb did not start" >&2; exit 1; }
    sleep 0.1
  done
  export DISPLAY=":$(cat "$out/display")"
fi
"$wine64" wineboot.exe --init </dev/null >/dev/null 2>&1

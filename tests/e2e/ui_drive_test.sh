#!/usr/bin/env bash
# wayloft-ui-drive as a person at a terminal meets it: help and the skin's controls without a
# display, usage errors before any display is needed, and a picture saved under a bare file
# name on a private X server.
#   ui_drive_test.sh WAYLOFT_UI_DRIVE
set -euo pipefail

drive="$(realpath "$1")"
. "$(dirname "$0")/../support/test_script.sh"
# The font and toolkit libraries keep their caches until exit: their leaks, not the tool's.
printf 'leak:libfontconfig.so\nleak:libpangoft2-1.0.so\n' > "$work/lsan.supp"
export LSAN_OPTIONS="suppressions=$work/lsan.supp:print_suppressions=0"

without_display() { env -u DISPLAY -u WAYLAND_DISPLAY "$drive" "$@"; }

without_display --help > "$work/help" || fail "--help without a display exited $?"
grep -q 'controls \[STATE\]' "$work/help" || fail "--help does not list the commands: $(cat "$work/help")"
grep -q 'box:KIND' "$work/help" || fail "--help does not name the states"

without_display controls > "$work/controls" || fail "controls without a display exited $?"
for line in 'install install_btn ' 'settings language_combox ' 'running install_progress ' 'finished start_app ' \
            'box:0 btn_no ' 'box:12 btn_yes '; do
  grep -q "^$line" "$work/controls" || fail "controls lacks '$line'"
done
# A folded settings panel is laid out below the window: not a place to click.
! grep -q '^install language_combox ' "$work/controls" || fail "controls lists the folded panel in the install state"

for arguments in "bogus" "click" "click nowhere install_btn" "shot" "controls box:99"; do
  status=0
  # shellcheck disable=SC2086
  without_display $arguments 2>/dev/null || status=$?
  [ "$status" = 64 ] || fail "'$arguments' exited $status, not 64 (usage)"
done

Xvfb -displayfd 3 -screen 0 320x240x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
background_pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(cat "$work/display")"
(cd "$work" && "$drive" shot screen.png) || fail "shot with a bare file name exited $?"
[ "$(head -c 8 "$work/screen.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "screen.png is not a PNG"
(cd "$work" && "$drive" shot pictures/screen.png) || fail "shot into a new folder exited $?"
[ -s "$work/pictures/screen.png" ] || fail "no pictures/screen.png"
status=0
"$drive" shot /proc/no-such-folder/screen.png 2> "$work/error" || status=$?
[ "$status" = 1 ] && grep -q 'cannot save' "$work/error" || fail "an unwritable path gave $status: $(cat "$work/error")"
echo "help, controls, usage errors and shot behave"

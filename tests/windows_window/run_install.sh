#!/bin/sh
# A whole install by the Windows program under Wine on a private X server, against the host's
# stage: the signed Windows demo setup downloaded, verified, run silently, the product started,
# the funnel events received; a picture of each stage. Driven by wayloft-ui-drive, which clicks
# the controls where the skin puts them on Wine's X window.
#   run_install.sh <Wayloft-online-setup.exe> <ui-drive> <stage.env> <prefix> <picture folder>
#                  [happy|retry|accessible|by-hand] [accessible_install.exe]
# retry: the setup's URL answers 404 first; the failure box is answered, "Try again" clicked
# once the URL answers, and the install goes on to its end.
# accessible: accessible_install.exe, a Windows client of the installer's IAccessible objects,
# checks every page and installs by default actions alone, with no mouse and no key.
# by-hand (make demo TARGET=windows with a screen): the window opens on $DISPLAY and the user
# clicks; the checks follow once the installer has ended.
set -eu
exe=$1 drive_program=$2 stage_env=$3 prefix=$4 out=$5 case=${6:-happy} client=${7:-}
[ "$case" = by-hand ] && wine_display=host
. "$(dirname "$0")/wine_x_session.sh"
rm -f "$out"/*.png

. "$(dirname "$0")/host_stage_env.sh"
fail() { echo "run_install: $*" >&2; exit 1; }
# The driver is a tool of the test (a sanitized build): fontconfig's caches are not its leaks.
drive() { ASAN_OPTIONS=detect_leaks=0 "$drive_program" "$@"; }

# The update server names the Windows demo setup; its download runs for a few seconds. Its URL
# names the host as localhost: Schannel matches the certificate's DNS names only.
setup_url=$WAYLOFT_TEST_STAGE_HTTPS/wayloft_setup.exe
stage -X POST -H 'Content-Type: application/json' --data-binary @- "$control/catalog" >/dev/null <<JSON
{"downloaders": {"327": {"Software_id": "12", "Software_name": "Wayloft", "Software_version": "1.0.0.0",
  "Process_name": "Wayloft.exe", "Download_url": "$setup_url",
  "Extra_download_url": "$setup_url", "Md5": "\${md5:wayloft_setup.exe}",
  "Md5_extra": "\${md5:wayloft_setup.exe}", "Filesize": "\${size:wayloft_setup.exe}"}}}
JSON
stage -X DELETE "$control/requests" >/dev/null
stage -X DELETE "$control/faults" >/dev/null
slow='{"/wayloft_setup.exe": {"throttle": 200000}}'
# The client looks for the running page's progress bar: a longer download leaves it the time on a
# busy machine, where each of its questions waits for the installer's window thread.
[ "$case" = accessible ] && slow='{"/wayloft_setup.exe": {"throttle": 100000}}'
if [ "$case" = retry ]; then
  stage -X POST -d '{"/wayloft_setup.exe": {"status": 404}}' "$control/faults" >/dev/null
else
  stage -X POST -d "$slow" "$control/faults" >/dev/null
fi

# The installer's log, in the user's temporary folder (where Wine puts it differs by version).
logs="$prefix/drive_c/users"
# A run starts from no earlier log, download or installation in the prefix it keeps (a setup an
# earlier run left verified would be taken without a download).
find "$logs" -name '*.log' -path '*wayloft*' -delete 2>/dev/null || true
find "$logs" -type d -name wayloft -path '*Temp*' -prune -exec rm -rf {} + 2>/dev/null || true
rm -rf "$prefix/drive_c/Program Files/Corvane" "$prefix/drive_c/Program Files (x86)/Corvane"
# Waits up to <seconds> for a line of the installer's log.
wait_log() {
  text=$1 tries=$(($2 * 2))
  while [ $tries -gt 0 ]; do
    grep -rqsF -- "$text" "$logs" && return 0
    kill -0 "$installer" 2>/dev/null || return 1
    tries=$((tries - 1))
    sleep 0.5
  done
  return 1
}
show_log() { find "$logs" -name '*.log' -path '*wayloft*' -exec tail -n 30 {} + >&2; }
# The run's log beside the pictures.
keep_log() { find "$logs" -name '*.log' -path '*wayloft*' -exec cat {} + >"$out/installer.log" 2>/dev/null || true; }

started=$(date +%s%N)
"$wine" "$exe" >"$out/installer.out" 2>&1 &
installer=$!
drive wait Wayloft --timeout 90 >/dev/null || fail "the installer window did not open"
echo "window after $(( ($(date +%s%N) - started) / 1000000 )) ms"
sleep 1
drive shot "$out/01-install.png" Wayloft
# The window's height in a picture of it (the settings panel unfolds it).
picture_height() { od -An -tu1 -j20 -N4 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }'; }

# Where the keyboard's focus is, as the window tells assistive technology, and with "ring" that
# its mark stands out on the screen around it.
expect_focus() {
  "$wine" "$client" focus "$@" || fail "after the keys above"
}

# The happy path by mouse; the retry case by keyboard alone, as a Linux user can: Tab to
# Settings, Space unfolds it, Escape changes nothing (the windows ignore it), Shift+Tab to the
# consent, Space unticks and ticks it, Tab back to Settings, Space folds it, Shift+Tab to
# Install now and Enter; Enter on the failure box's focused button, Space on "Try again",
# Enter on Start. Each stop is checked by its role, name and state, with its focus ring.
consent='check button "I have read and agree to the License Agreement"'
drive_through() {
  if [ "$case" = retry ]; then
    drive key Tab Tab Tab
    expect_focus Wayloft 'push button "Settings"' ring
    drive key space Escape
    sleep 0.5
    drive shot "$out/02-settings.png" Wayloft || fail "the window went after Escape"
    [ "$(picture_height "$out/02-settings.png")" = 560 ] || fail "Tab to Settings and Space did not unfold the settings"
    drive key Tab
    expect_focus Wayloft 'combo box "Language"' ring
    drive key Shift+Tab Shift+Tab Shift+Tab
    expect_focus Wayloft "$consent checked" ring
    drive key space
    expect_focus Wayloft "$consent" ring
    drive key space
    expect_focus Wayloft "$consent checked" ring
    drive key Tab Tab space Shift+Tab Shift+Tab Shift+Tab
    expect_focus Wayloft 'push button "Install now"' ring
    drive key Return
    # MSG_URL_FAILED, a box with one button; then the finish area offers "Try again".
    wait_log " ShowMsgBox: 8" 120 || { show_log; fail "no failure box after the 404 (Enter on Install now)"; }
    drive wait MSGUIDemo --timeout 20 >/dev/null || fail "the failure box did not open"
    sleep 1
    drive key Escape
    drive wait MSGUIDemo --timeout 2 >/dev/null || fail "Escape closed the failure box"
    expect_focus MSGUIDemo 'push button "Confirm"'
    drive shot "$out/03-failure-box.png" MSGUIDemo
    drive key Return
    wait_log " Message box MSG_URL_FAILED answered: " 20 || { show_log; fail "Enter on the failure box did not answer it"; }
    sleep 1
    drive shot "$out/04-try-again.png" Wayloft
    stage -X DELETE "$control/faults" >/dev/null
    stage -X POST -d "$slow" "$control/faults" >/dev/null
    expect_focus Wayloft 'push button "Try again"' ring
    drive key space
  else
    drive click install install_setting
    sleep 0.5
    drive shot "$out/02-settings.png" Wayloft
    drive click settings install_setting
    sleep 0.5
    drive click install install_btn
  fi
  sleep 2
  drive shot "$out/05-running.png" Wayloft
  wait_log " Install Totally Take " 120 || { cat "$out/installer.out" >&2; show_log; fail "the installation did not finish"; }
  sleep 1
  drive shot "$out/06-finished.png" Wayloft
  if [ "$case" = retry ]; then
    expect_focus Wayloft 'push button "Start"' ring
    drive key Return
  else
    drive click finished start_app
  fi
  sleep 1
  drive shot "$out/07-launching.png"
  for _ in $(seq 120); do kill -0 "$installer" 2>/dev/null || break; sleep 0.5; done
  if kill -0 "$installer" 2>/dev/null; then fail "the installer did not end after starting the product"; fi
}

# The client finds the controls by role and name, in English.
drive_by_accessibility() {
  "$wine" "$client" "Install now" "Settings" "Start" "Close" "No" >"$out/accessible.out" 2>&1 &
  walked=0
  wait $! || walked=$?
  cat "$out/accessible.out"
  [ $walked -eq 0 ] || { show_log; fail "the accessibility client failed ($walked)"; }
  for _ in $(seq 120); do kill -0 "$installer" 2>/dev/null || break; sleep 0.5; done
  if kill -0 "$installer" 2>/dev/null; then fail "the installer did not end after starting the product"; fi
}

if [ "$case" = by-hand ]; then
  echo "The installer's window is open: click Install now, then Start when it is done."
  while kill -0 "$installer" 2>/dev/null; do sleep 0.5; done
elif [ "$case" = accessible ]; then
  drive_by_accessibility
else
  drive_through
fi
status=0
wait "$installer" || status=$?
keep_log
[ $status -eq 0 ] || fail "the installer ended with $status"

# The product is where the silent setup put it, and the funnel reached the collector.
find "$prefix/drive_c" -name Wayloft.exe -path '*Corvane*' | grep -q . || fail "no installed Wayloft.exe"
stage "$control/requests" >"$out/requests.json"
events="1.Launch 2.DownStart 4.DownFinsh 5.ProgramInstall 6.ProgramFinsh 7.ProgramLaunch"
[ "$case" = retry ] && events="$events 8.DownFail"
for action in $events; do
  grep -q "\"$action\"" "$out/requests.json" || fail "no funnel event $action"
done
echo "pictures in $out"

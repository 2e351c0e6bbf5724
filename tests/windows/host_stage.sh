#!/bin/sh
# The stand-in services for the Windows suites: tools/stage is a Linux program, so it runs on
# the host and the suites under Wine reach it on loopback.
#   host_stage.sh <stage program> <folder> --up [data folder]
#       starts it on free ports and writes <folder>/stage.env: the installer's settings, and
#       WAYLOFT_TEST_STAGE_HTTP / WAYLOFT_TEST_STAGE_HTTPS, the two listeners' base URLs
#   host_stage.sh <stage program> <folder> --down
#       stops the one started there
set -eu
stage=$1
folder=$2
action=$3
data=${4:-}
pid_file="$folder/stage.pid"
case "$action" in
  --up)
    mkdir -p "$folder"
    rm -f "$folder/stage.env" "$folder/settings.env"
    if [ -s "$pid_file" ] && kill -0 "$(cat "$pid_file")" 2>/dev/null; then
      kill "$(cat "$pid_file")"
    fi
    set -- --env-file "$folder/settings.env"
    [ -n "$data" ] && set -- "$@" --data "$data"
    # Detached and holding none of CTest's pipes: CTest waits for every holder of its output.
    setsid "$stage" "$@" </dev/null >"$folder/stage.log" 2>&1 &
    echo $! >"$pid_file"
    tries=0
    until [ -s "$folder/settings.env" ]; do
      tries=$((tries + 1))
      if [ $tries -gt 300 ] || ! kill -0 "$(cat "$pid_file")" 2>/dev/null; then
        echo "host_stage: the stage did not start:" >&2
        cat "$folder/stage.log" >&2
        exit 1
      fi
      sleep 0.1
    done
    # The stage's certificate names localhost and 127.0.0.1, but libcurl's Schannel check matches
    # DNS names only: the Windows programs reach it as localhost.
    sed 's#127\.0\.0\.1:#localhost:#g' "$folder/settings.env" >"$folder/windows.env"
    # Geolocation is served in plain HTTP and the log server in HTTPS, each by its listener at
    # the root: their settings are the two base URLs.
    http=$(sed -n 's/^WAYLOFT_GEOLOCATION_SERVICE=//p' "$folder/windows.env")
    https=$(sed -n 's/^WAYLOFT_LOG_SERVER=//p' "$folder/windows.env")
    case "$http" in http://*) ;; *) echo "host_stage: no plain HTTP listener in $folder/windows.env" >&2; exit 1 ;; esac
    case "$https" in https://*) ;; *) echo "host_stage: no HTTPS listener in $folder/windows.env" >&2; exit 1 ;; esac
    { cat "$folder/windows.env"
      echo "WAYLOFT_TEST_STAGE_HTTP=$http"
      echo "WAYLOFT_TEST_STAGE_HTTPS=$https"; } >"$folder/stage.env.tmp"
    mv "$folder/stage.env.tmp" "$folder/stage.env"
    ;;
  --down)
    if [ -s "$pid_file" ]; then
      pid=$(cat "$pid_file")
      kill "$pid" 2>/dev/null || true
      tries=0
      while kill -0 "$pid" 2>/dev/null && [ $tries -lt 100 ]; do tries=$((tries + 1)); sleep 0.1; done
      rm -f "$pid_file"
    fi
    ;;
  *)
    echo "usage: host_stage.sh <stage> <folder> --up [data]|--down" >&2
    exit 64
    ;;
esac

#!/usr/bin/env bash
# Runs a command while WORKERS `stress` processes spin on the processor, and ends them after it;
# prints the load average before and after and how long the command took. Its exit status is the
# command's.
#   scripts/under-load.sh WORKERS COMMAND...
set -uo pipefail

workers=$1
shift
stress --cpu "$workers" --quiet &
load=$!
trap 'kill "$load" 2>/dev/null; wait "$load" 2>/dev/null' EXIT
# The load is there before the first test starts.
sleep 5
echo "under-load: $workers processor workers (stress pid $load); load average $(cut -d' ' -f1-3 /proc/loadavg)"
start=$SECONDS
"$@"
status=$?
echo "under-load: $* ended with $status after $((SECONDS - start)) s; load average $(cut -d' ' -f1-3 /proc/loadavg)"
exit "$status"

#!/usr/bin/env bash
# Runs the parts of `make test` one after the other, each whatever the others did, and lists
# every part's result at the end: one failing part hides nothing after it. Fails when any failed.
#   scripts/test-parts.sh LOG_DIR NAME COMMAND [NAME COMMAND...]
# Each part's output goes to the terminal and to LOG_DIR/<NAME>.log; its result is CTest's summary
# line, or the reason it has none, with the time it took. The last line totals the tests of every
# part. LOG_DIR/times.txt keeps each part's seconds and the load around it (make figures reads it).
set -uo pipefail

logs=$1
shift
mkdir -p "$logs"
results=() failed=0 passed=0 failures=0
load() { cut -d' ' -f1 /proc/loadavg; }
: >"$logs/times.txt"
while [ $# -ge 2 ]; do
  name=$1 command=$2
  shift 2
  log="$logs/$(echo "$name" | tr ' /' '--').log"
  started=$(date +%s) load_before=$(load)
  bash -c "$command" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  seconds=$(($(date +%s) - started))
  printf '%s\t%s\t%s\t%s\t%s\n' "$name" "$seconds" "$status" "$load_before" "$(load)" >>"$logs/times.txt"
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -n "$summary" ]; then
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
    bad=$(sed -E 's/.*, ([0-9]+) tests? failed.*/\1/' <<<"$summary")
    passed=$((passed + total - bad)) failures=$((failures + bad))
  else
    summary="no tests ran (see $log)"
  fi
  if [ "$status" -eq 0 ]; then
    results+=("$name: passed in $seconds s: $summary")
  else
    results+=("$name: FAILED (exit $status) in $seconds s: $summary")
    failed=1
  fi
done

echo
echo "== Results"
printf '%s\n' "${results[@]}"
echo "tests: $passed passed, $failures failed"
exit "$failed"

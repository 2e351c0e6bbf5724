#!/usr/bin/env bash
# Runs the parts of `make test` one after the other, each whatever the others did, and lists
# every part's result at the end: one failing part hides nothing after it. Fails when any failed.
#   scripts/test-parts.sh LOG_DIR NAME COMMAND [NAME COMMAND...]
# Each part's output goes to the terminal and to LOG_DIR/<NAME>.log; its result is CTest's summary
# line, or the reason it has none. The last line totals the tests of every part.
set -uo pipefail

logs=$1
shift
mkdir -p "$logs"
results=() failed=0 passed=0 failures=0
while [ $# -ge 2 ]; do
  name=$1 command=$2
  shift 2
  log="$logs/$(echo "$name" | tr ' /' '--').log"
  bash -c "$command" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
  if [ -n "$summary" ]; then
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
    bad=$(sed -E 's/.*, ([0-9]+) tests? failed.*/\1/' <<<"$summary")
    passed=$((passed + total - bad)) failures=$((failures + bad))
  else
    summary="no tests ran (see $log)"
  fi
  if [ "$status" -eq 0 ]; then
    results+=("$name: passed: $summary")
  else
    results+=("$name: FAILED (exit $status): $summary")
    failed=1
  fi
done

echo
echo "== Results"
printf '%s\n' "${results[@]}"
echo "tests: $passed passed, $failures failed"
exit "$failed"

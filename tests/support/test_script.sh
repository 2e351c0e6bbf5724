# Sourced by the suites' shell tests: a scratch folder $work removed at exit, the processes
# listed in background_pids ended at exit, and fail.
work="$(mktemp -d)"
background_pids=()
end_test() {
  local pid
  for pid in "${background_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap end_test EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

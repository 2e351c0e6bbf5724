#!/usr/bin/env bash
# The distributable on a clean machine: in a minimal Debian root (tests/dist/make-root.sh) with
# only the baseline, as the ordinary user "wayloft", with nothing but the file copied in. The
# stand-in services run on loopback outside the root and the window on a private X server,
# driven through the display like the end-to-end suite. The whole install must end with the
# demo product running, the installer's exit code 0 and its unpacked folder gone. Without a
# display the file must print exactly one line on standard error.
#   clean_root_run.sh SUITE ROOTS_DIR DIST_FILE_OR_DIR STAGE STAGE_DATA UI_DRIVE SIGNING_CA WORK_DIR
set -euo pipefail

suite=$1 roots=$2 dist_file=$3 stage_bin=$4 stage_data=$5 drive=$6 signing_ca=$7 work=$8
here="$(cd "$(dirname "$0")" && pwd)"
fail() { echo "clean-root($suite): $*" >&2; exit 1; }

dist_files=("$dist_file"/wayloft-online-setup-*)
[ -d "$dist_file" ] && dist_file=${dist_files[0]}
[ -f "$dist_file" ] || fail "no distributable in $3 (make dist writes it)"
"$here/make-root.sh" "$suite" "$roots" || exit $?
root="$(realpath "$roots/$suite")"
user_home=/home/wayloft

pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$root$user_home"/{Downloads,work}
}
trap cleanup EXIT

# A fresh user's home with only the downloaded file and the roots the stand-ins are signed by.
rm -rf "$root$user_home"/{Downloads,work} "$work"
mkdir -p "$work" "$root$user_home/Downloads" "$root$user_home/work"/{tmp,runtime,programs,registry,desktop}
chmod 700 "$root$user_home/work/runtime"
cp "$dist_file" "$root$user_home/Downloads/"
file="$user_home/Downloads/$(basename "$dist_file")"
cp "$signing_ca" "$root$user_home/work/signing-ca.pem"

"$stage_bin" --data "$stage_data" --env-file "$work/stage.env" --record "$work/requests.jsonl" >"$work/stage.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/stage.env" ] && break; sleep 0.1; done
[ -s "$work/stage.env" ] || fail "the stage did not start"
tls_ca=$(sed -n 's/^WAYLOFT_TLS_CA_FILE=//p' "$work/stage.env")
cp "$tls_ca" "$root$user_home/work/tls-ca.pem"
chroot "$root" chown -R wayloft:wayloft "$user_home"

# Runs the file in the root as the user, in a mount namespace of its own for /proc.
run_in_root() {
  local display=$1; shift
  local settings=()
  while IFS='=' read -r key value; do
    [ -n "$key" ] && settings+=("$key=$value")
  done < <(grep '^WAYLOFT_' "$work/stage.env" | grep -v '^WAYLOFT_TLS_CA_FILE=')
  exec unshare --mount --propagation private sh -c 'mount -t proc proc "$1/proc" && shift && exec chroot "$@"' \
    sh "$root" --userspec=wayloft:wayloft "$root" env -i HOME="$user_home" PATH=/usr/bin:/bin \
    LANG=C.UTF-8 USER=wayloft DISPLAY="$display" NO_AT_BRIDGE=1 \
    XDG_RUNTIME_DIR="$user_home/work/runtime" TMPDIR="$user_home/work/tmp" \
    XDG_DESKTOP_DIR="$user_home/work/desktop" WAYLOFT_REGISTRY_DIR="$user_home/work/registry" \
    WAYLOFT_PROGRAM_FILES_DIR="$user_home/work/programs" WAYLOFT_TRUST_ROOTS="$user_home/work/signing-ca.pem" \
    WAYLOFT_TLS_CA_FILE="$user_home/work/tls-ca.pem" WAYLOFT_UI_BACKEND=gtk "${settings[@]}" "$file" "$@"
}

# --- without a display: one line on standard error, nothing else
set +e
(run_in_root "") >"$work/nodisplay.out" 2>"$work/nodisplay.err"
status=$?
set -e
[ "$status" -ne 0 ] || fail "without a display the file ended with 0"
[ ! -s "$work/nodisplay.out" ] || fail "without a display it printed on standard output: $(cat "$work/nodisplay.out")"
[ "$(wc -l <"$work/nodisplay.err")" -eq 1 ] || fail "without a display: not one line on stderr: $(cat "$work/nodisplay.err")"
grep -q "display" "$work/nodisplay.err" || fail "the line does not say what is missing: $(cat "$work/nodisplay.err")"
echo "no display: $(cat "$work/nodisplay.err")"

# --- a whole install on a private X server
exec {display_pipe}< <(exec Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp -noreset 2>/dev/null)
pids+=($!)
read -r -t 30 -u "$display_pipe" number || fail "Xvfb did not start"
export DISPLAY=":$number"

(run_in_root "$DISPLAY") >"$work/installer.out" 2>&1 &
installer=$!
pids+=("$installer")
"$drive" wait Wayloft --pid "$installer" --timeout 60 >/dev/null || fail "no window ($(cat "$work/installer.out"))"
sleep 1
"$drive" click install install_btn --pid "$installer"
log_file() { ls "$root$user_home"/work/tmp/wayloft-*/wayloft_wayloft_64/*.log 2>/dev/null | head -n 1; }
for _ in $(seq 240); do
  grep -q " Install Totally Take " "$(log_file)" 2>/dev/null && break
  kill -0 "$installer" 2>/dev/null || break
  sleep 0.5
done
grep -q " Install Totally Take " "$(log_file)" || fail "the install did not finish (log: $(log_file))"
sleep 1
"$drive" click finished start_app --pid "$installer"

product_pid() {
  local proc
  for proc in /proc/[0-9]*; do
    [ "$(readlink "$proc/root" 2>/dev/null)" = "$root" ] || continue
    [ "$(basename "$(readlink "$proc/exe" 2>/dev/null)")" = Wayloft.exe ] && { basename "$proc"; return 0; }
  done
  return 1
}
for _ in $(seq 60); do product_pid >/dev/null && break; sleep 0.5; done
product=$(product_pid) || fail "the product did not start (log: $(log_file))"
pids+=("$product")
for _ in $(seq 60); do kill -0 "$installer" 2>/dev/null || break; sleep 0.5; done
wait "$installer" && status=0 || status=$?
[ "$status" -eq 0 ] || fail "the installer ended with $status"
sleep 0.5
leftovers=$(ls -A "$root$user_home/work/runtime" | grep '^wayloft-setup-' || true)
[ -z "$leftovers" ] || fail "the unpacked folder stayed: $leftovers"
# The funnel reached both collectors, the classic hits with the file's own version. No grep -q
# at the end of a pipe: under pipefail, the writer killed by SIGPIPE would fail the check.
grep -q '"path":"/g/collect"' "$work/requests.jsonl" || fail "no GA4 hit reached the stage"
grep '"path":"/collect"' "$work/requests.jsonl" | grep '"av":"2.7.11.1"' >/dev/null ||
  fail "no Universal Analytics hit with the installer's version reached the stage"
echo "clean-root($suite): installed and started the product (process $product); the installer ended with 0"

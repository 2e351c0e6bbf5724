#!/usr/bin/env bash
# Side-by-side download benchmark: corvane-fetch (the engine's front end) against curl (one
# stream) and aria2c -x10 -s10 -k1M, fetching from nginx on loopback, straight or through
# the shaping proxy (tools/shaper) that plays a distant link:
#   (a) near, HTTP, 1 GiB             (b) near, HTTPS, 1 GiB
#   (c) far CDN: 50 ms round trip, 10 MB/s per connection, 256 MiB
#   (d) the user's line: 30 ms round trip, 12.5 MB/s shared by all connections, 128 MiB
#   (e) cuts: 20 ms round trip, 10 MB/s per connection, every connection reset after
#       2 to 6 MiB (seeded), 128 MiB; every run's MD5 is checked
# Shaped rows also give the median connections the tool opened and the cuts it met.
# Runs are interleaved (ours, then each peer, then again); prints the median wall time,
# CPU time (user + system) and peak memory of every tool, and the ratios of ours to each
# peer and to the scenario's physical limit: the bytes over the slowest link plus the round
# trips no download can skip. A run faster than that limit means the scenario does not
# measure what it says: the benchmark then fails.
#   BENCH_RUNS       runs per tool and scenario (default 3)
#   BENCH_QUICK=1    an eighth of the bytes and one run, for development
#   BENCH_SCENARIOS  which scenarios to run (default "a b c d e")
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
quick=${BENCH_QUICK:-0}
runs=${BENCH_RUNS:-3}
scenarios=${BENCH_SCENARIOS:-a b c d e}
mib=1048576
near_bytes=$((1024 * mib)) far_bytes=$((256 * mib)) line_bytes=$((128 * mib)) cuts_bytes=$((128 * mib))
cut_mean=$((4 * mib))
if [ "$quick" = 1 ]; then
  runs=1
  near_bytes=$((near_bytes / 8)) far_bytes=$((far_bytes / 8)) line_bytes=$((line_bytes / 8)) cuts_bytes=$((cuts_bytes / 8))
  cut_mean=$((cut_mean / 8))
fi
build=$root/build/release
work=$(mktemp -d /tmp/wayloft-bench.XXXXXX)
chmod 755 "$work"
nginx_pid="" shaper_pid="" broken=0

stop_shaper() {
  if [ -n "$shaper_pid" ]; then
    kill "$shaper_pid" 2>/dev/null || true
    wait "$shaper_pid" 2>/dev/null || true
    shaper_pid=""
  fi
}
cleanup() {
  stop_shaper
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

echo "bench: building corvane-fetch and the shaping proxy (optimised)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWAYLOFT_TESTS=OFF >/dev/null
cmake --build "$build" --target corvane-fetch shaper -j "$(nproc)" >/dev/null
fetch=$build/tools/fetch/corvane-fetch
shaper=$build/tools/shaper/shaper

echo "bench: generating the files and a test CA"
mkdir -p "$work/www" "$work/out" "$work/tmp"
head -c "$near_bytes" /dev/urandom >"$work/www/near.bin"
head -c "$far_bytes" "$work/www/near.bin" >"$work/www/far.bin"
head -c "$line_bytes" "$work/www/near.bin" >"$work/www/line.bin"
head -c "$cuts_bytes" "$work/www/near.bin" >"$work/www/cuts.bin"
chmod -R a+rX "$work/www"
# The fresh files go to disk now, not during the first runs.
sync
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=wayloft-bench-ca \
  -keyout "$work/ca.key" -out "$work/ca.pem" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout "$work/server.key" -out "$work/server.csr" 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\n' >"$work/san.ext"
openssl x509 -req -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" -CAcreateserial -days 2 \
  -extfile "$work/san.ext" -out "$work/server.pem" 2>/dev/null

# A port in the ephemeral range that nothing on loopback listens on.
free_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 20000))
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || { echo "$port"; return; }
  done
}
http_port=$(free_port)
https_port=$(free_port)
while [ "$https_port" = "$http_port" ]; do https_port=$(free_port); done
user_line=""
[ "$(id -u)" -eq 0 ] && user_line="user root;"
cat >"$work/nginx.conf" <<CONF
$user_line
worker_processes 1;
pid $work/nginx.pid;
error_log $work/error.log warn;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 100000;
  default_type application/octet-stream;
  client_body_temp_path $work/tmp/body;
  proxy_temp_path $work/tmp/proxy;
  fastcgi_temp_path $work/tmp/fastcgi;
  uwsgi_temp_path $work/tmp/uwsgi;
  scgi_temp_path $work/tmp/scgi;
  server {
    listen 127.0.0.1:$http_port;
    root $work/www;
  }
  server {
    listen 127.0.0.1:$https_port ssl;
    ssl_certificate $work/server.pem;
    ssl_certificate_key $work/server.key;
    root $work/www;
  }
}
CONF
nginx -p "$work" -c "$work/nginx.conf" -g 'daemon off;' &
nginx_pid=$!
for _ in $(seq 50); do curl -s -o /dev/null "http://127.0.0.1:$http_port/" && break || sleep 0.1; done

# A fresh shaping proxy in front of nginx's HTTP port for every run, so that each run
# meets an idle line and the same cuts; sets proxy_port.
start_shaper() {
  stop_shaper
  rm -f "$work/shaper.port"
  "$shaper" --to "127.0.0.1:$http_port" --port-file "$work/shaper.port" --lifetime 3600 "$@" \
    >/dev/null 2>>"$work/shaper.log" &
  shaper_pid=$!
  for _ in $(seq 100); do [ -s "$work/shaper.port" ] && break || sleep 0.05; done
  proxy_port=$(cat "$work/shaper.port")
}

# Runs one command under GNU time; appends "wall cpu peakKiB" to the file named first.
measure() {
  local into=$1
  shift
  rm -rf "$work/out" && mkdir -p "$work/out"
  /usr/bin/time -f '%e %U %S %M' -o "$work/time.txt" "$@" >/dev/null 2>"$work/stderr.txt" || {
    echo "bench: failed: $*" >&2
    cat "$work/stderr.txt" >&2
    exit 1
  }
  awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$work/time.txt" >>"$into"
}

run_tool() {
  local tool=$1 url=$2 into=$3
  case $tool in
    corvane-fetch) measure "$into" env WAYLOFT_TLS_CA_FILE="$work/ca.pem" "$fetch" --no-progress "$url" "$work/out/file" ;;
    curl) measure "$into" curl -s --fail --cacert "$work/ca.pem" -o "$work/out/file" "$url" ;;
    aria2c) measure "$into" aria2c -x10 -s10 -k1M -q --max-tries=0 --ca-certificate="$work/ca.pem" \
      -d "$work/out" -o file "$url" ;;
  esac
}

# Median of column n of a file of numbers.
median() { sort -g -k"$2","$2" "$1" | awk -v n="$2" '{ v[NR] = $n } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

near_url() {
  if [ "$1" = http ]; then echo "http://127.0.0.1:$http_port/$2"; else echo "https://127.0.0.1:$https_port/$2"; fi
}

# run_scenario LABEL LIMIT_SECONDS FILE SCHEME CHECK_EVERY_RUN TOOLS [-- SHAPER OPTIONS]
run_scenario() {
  local label=$1 limit=$2 file=$3 scheme=$4 check_all=$5 tools=$6
  shift 6
  [ "${1:-}" = -- ] && shift
  local expected_md5 tool i url
  expected_md5=$(md5sum <"$work/www/$file" | cut -d' ' -f1)
  for tool in $tools; do : >"$work/times.$tool"; : >"$work/shaped.$tool"; done
  # Near runs each start with one run per tool that is not counted: on this machine the
  # first gigabytes written after the files were made cost far more CPU, most for the first tool.
  if [ "$scheme" != shaped ]; then
    for tool in $tools; do run_tool "$tool" "$(near_url "$scheme" "$file")" "$work/warm-up.times"; done
  fi
  for i in $(seq "$runs"); do
    for tool in $tools; do
      url=$(near_url "$scheme" "$file")
      if [ "$scheme" = shaped ]; then
        start_shaper "$@"
        url="http://127.0.0.1:$proxy_port/$file"
      fi
      run_tool "$tool" "$url" "$work/times.$tool"
      if [ "$scheme" = shaped ]; then
        stop_shaper  # it then writes "shaper: N connections, M cuts, ..."
        tail -n1 "$work/shaper.log" | awk '{ print $2, $4 }' >>"$work/shaped.$tool"
      fi
      if [ "$i" -eq 1 ] || [ "$check_all" = yes ]; then
        if [ "$(md5sum <"$work/out/file" | cut -d' ' -f1)" != "$expected_md5" ]; then
          echo "bench: $tool wrote a different file in $label" >&2
          exit 1
        fi
      fi
    done
  done
  printf '%s: limit %.2f s\n' "$label" "$limit"
  local ow oc om w c m
  ow=$(median "$work/times.corvane-fetch" 1); oc=$(median "$work/times.corvane-fetch" 2)
  om=$(median "$work/times.corvane-fetch" 3)
  for tool in $tools; do
    w=$(median "$work/times.$tool" 1); c=$(median "$work/times.$tool" 2); m=$(median "$work/times.$tool" 3)
    printf '  %-14s %8.2f %8.2f %9.1f %10s' "$tool" "$w" "$c" "$(awk -v k="$m" 'BEGIN { print k / 1024 }')" \
      "$(ratio "$w" "$limit")"
    [ "$tool" != corvane-fetch ] && printf '   ours/%s: wall %s  cpu %s  memory %s' "$tool" \
      "$(ratio "$ow" "$w")" "$(ratio "$oc" "$c")" "$(ratio "$om" "$m")"
    [ -s "$work/shaped.$tool" ] && printf '   (%s connections, %s cuts)' "$(median "$work/shaped.$tool" 1)" \
      "$(median "$work/shaped.$tool" 2)"
    printf '\n'
    if awk -v l="$limit" '$1 < l { found = 1 } END { exit !found }' "$work/times.$tool"; then
      echo "  BROKEN SCENARIO: $tool finished a run faster than the physical limit" >&2
      broken=1
    fi
  done
}

# Physical limits. Near: every byte must be copied into the downloader at least once, at
# best on every core at once; the floor is the fastest read of the file from the page
# cache, divided by the cores. Shaped: the bytes over the slowest link (ten connections
# for a per-connection rate, the tools' most) plus a handshake and a request round trip.
near_limit() {
  local best=""
  for _ in 1 2 3; do
    /usr/bin/time -f '%e' -o "$work/dd.txt" dd if="$work/www/near.bin" of=/dev/null bs=1M 2>/dev/null
    best=$(awk -v b="$best" '{ print (b == "" || $1 < b) ? $1 : b }' "$work/dd.txt")
  done
  awk -v s="$best" -v n="$(nproc)" -v f="$1" -v t="$near_bytes" 'BEGIN { printf "%.3f", s / n * f / t }'
}
link_limit() { awk -v b="$1" -v r="$2" -v rtt="$3" 'BEGIN { printf "%.3f", b / r + 2 * rtt }'; }

echo "bench: load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores; $runs runs per tool and scenario," \
  "interleaved; medians"
printf '  %-14s %8s %8s %9s %10s\n' tool "wall s" "cpu s" "peak MiB" "wall/limit"
for s in $scenarios; do
  case $s in
    a) run_scenario "(a) near, HTTP, $((near_bytes / mib)) MiB" "$(near_limit "$near_bytes")" near.bin http no \
      "corvane-fetch curl aria2c" ;;
    b) run_scenario "(b) near, HTTPS, $((near_bytes / mib)) MiB" "$(near_limit "$near_bytes")" near.bin https no \
      "corvane-fetch curl aria2c" ;;
    c) run_scenario "(c) far CDN, 50 ms, 10 MB/s per connection, $((far_bytes / mib)) MiB" \
      "$(link_limit "$far_bytes" 100e6 0.05)" far.bin shaped no "corvane-fetch aria2c" -- --rtt-ms 50 --rate 10M ;;
    d) run_scenario "(d) the user's line, 30 ms, 12.5 MB/s shared, $((line_bytes / mib)) MiB" \
      "$(link_limit "$line_bytes" 12.5e6 0.03)" line.bin shaped no "corvane-fetch aria2c curl" -- \
      --rtt-ms 30 --shared-rate 12.5M ;;
    e) run_scenario "(e) cuts every $((cut_mean / 2 / 1024))-$((cut_mean * 3 / 2 / 1024)) KiB, 20 ms, 10 MB/s per connection, $((cuts_bytes / mib)) MiB" \
      "$(link_limit "$cuts_bytes" 100e6 0.02)" cuts.bin shaped yes "corvane-fetch aria2c" -- \
      --rtt-ms 20 --rate 10M --cut-every "$cut_mean" --seed 7 ;;
    *) echo "bench: unknown scenario $s" >&2; exit 2 ;;
  esac
done
if [ "$broken" = 1 ]; then
  echo "bench: a scenario is broken (a tool beat its physical limit)" >&2
  exit 1
fi

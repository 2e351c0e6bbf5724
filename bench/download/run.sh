#!/usr/bin/env bash
# Side-by-side download benchmark: corvane-fetch (the engine's front end), curl (one stream)
# and aria2c -x10 -s10 -k1M, each fetching from nginx on loopback, several runs each,
# interleaved. Prints the median wall time, CPU time (user + system) and peak memory of
# every tool and the ratios of ours to each peer.
#   (a) 1 GiB over HTTP   (b) 1 GiB over HTTPS   (c) 256 MiB, nginx limit_rate 25m per request
# BENCH_RUNS (default 5) sets the runs per tool and scenario.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
runs=${BENCH_RUNS:-5}
build=$root/build/release
work=$(mktemp -d /tmp/wayloft-bench.XXXXXX)
chmod 755 "$work"
nginx_pid=""

cleanup() {
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

echo "bench: building corvane-fetch (optimised)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWAYLOFT_TESTS=OFF >/dev/null
cmake --build "$build" --target corvane-fetch -j "$(nproc)" >/dev/null
fetch=$build/tools/fetch/corvane-fetch

echo "bench: generating the files and a test CA"
mkdir -p "$work/www/limited" "$work/out" "$work/tmp"
head -c 1073741824 /dev/urandom >"$work/www/big.bin"
head -c 268435456 "$work/www/big.bin" >"$work/www/limited/medium.bin"
chmod -R a+rX "$work/www"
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
worker_processes 2;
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
    location /limited/ { limit_rate 25m; }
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

# Median of column n of a file of numbers.
median() { sort -g -k"$2","$2" "$1" | awk -v n="$2" '{ v[NR] = $n } END { print v[int((NR + 1) / 2)] }'; }

run_scenario() {
  local label=$1 url=$2 expected_md5=$3
  local ours="$work/ours.txt" curl_times="$work/curl.txt" aria_times="$work/aria.txt"
  : >"$ours"; : >"$curl_times"; : >"$aria_times"
  for i in $(seq "$runs"); do
    measure "$ours" env WAYLOFT_TLS_CA_FILE="$work/ca.pem" "$fetch" --no-progress "$url" "$work/out/file"
    if [ "$i" -eq 1 ] && [ "$(md5sum <"$work/out/file" | cut -d' ' -f1)" != "$expected_md5" ]; then
      echo "bench: corvane-fetch wrote a different file for $label" >&2
      exit 1
    fi
    measure "$curl_times" curl -s --cacert "$work/ca.pem" -o "$work/out/file" "$url"
    measure "$aria_times" aria2c -x10 -s10 -k1M -q --ca-certificate="$work/ca.pem" -d "$work/out" -o file "$url"
  done
  local ow oc om
  ow=$(median "$ours" 1); oc=$(median "$ours" 2); om=$(median "$ours" 3)
  printf '%-22s %-14s %8.2f %8.2f %9.1f\n' "$label" corvane-fetch "$ow" "$oc" "$(awk -v k="$om" 'BEGIN{print k/1024}')"
  for peer in curl aria2c; do
    local file=$curl_times
    [ "$peer" = aria2c ] && file=$aria_times
    local pw pc pm
    pw=$(median "$file" 1); pc=$(median "$file" 2); pm=$(median "$file" 3)
    printf '%-22s %-14s %8.2f %8.2f %9.1f   ours/%s: wall %.2f  cpu %.2f  memory %.2f\n' "" "$peer" "$pw" "$pc" \
      "$(awk -v k="$pm" 'BEGIN{print k/1024}')" "$peer" \
      "$(awk -v a="$ow" -v b="$pw" 'BEGIN{print a/b}')" "$(awk -v a="$oc" -v b="$pc" 'BEGIN{print (b>0)?a/b:0}')" \
      "$(awk -v a="$om" -v b="$pm" 'BEGIN{print a/b}')"
  done
}

big_md5=$(md5sum <"$work/www/big.bin" | cut -d' ' -f1)
medium_md5=$(md5sum <"$work/www/limited/medium.bin" | cut -d' ' -f1)
echo "bench: $runs runs per tool and scenario; medians"
printf '%-22s %-14s %8s %8s %9s\n' scenario tool "wall s" "cpu s" "peak MiB"
run_scenario "(a) 1 GiB HTTP" "http://127.0.0.1:$http_port/big.bin" "$big_md5"
run_scenario "(b) 1 GiB HTTPS" "https://127.0.0.1:$https_port/big.bin" "$big_md5"
run_scenario "(c) 256 MiB 25 MB/s" "http://127.0.0.1:$http_port/limited/medium.bin" "$medium_md5"

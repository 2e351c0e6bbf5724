#!/usr/bin/env bash
# Makes a test CA and a server certificate for localhost, 127.0.0.1 and ::1, signed by it,
# in the folder given (the build folder; never commit these keys):
#   ca.pem  ca.key  server.pem  server.key
# Clients trust ca.pem (WAYLOFT_TLS_CA_FILE). Keeps existing files that are still valid for
# a day, so rebuilding does not change them.
set -euo pipefail

out="${1:?usage: make-test-certs.sh OUTPUT_FOLDER}"
mkdir -p "$out"
cd "$out"

if [ -s ca.pem ] && [ -s server.pem ] && [ -s server.key ] &&
   openssl x509 -in server.pem -noout -checkend 86400 >/dev/null 2>&1 &&
   openssl verify -CAfile ca.pem server.pem >/dev/null 2>&1; then
  exit 0
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 3650 \
  -subj "/O=Wayloft Stage Test/CN=Wayloft Stage Test CA" \
  -keyout "$work/ca.key" -out "$work/ca.pem" \
  -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -addext "subjectKeyIdentifier=hash" 2>/dev/null

openssl req -new -newkey rsa:2048 -nodes -sha256 \
  -subj "/O=Wayloft Stage Test/CN=localhost" \
  -keyout "$work/server.key" -out "$work/server.csr" 2>/dev/null

cat > "$work/server.ext" <<'EXT'
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1
subjectKeyIdentifier=hash
authorityKeyIdentifier=keyid,issuer
EXT

openssl x509 -req -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" \
  -CAcreateserial -days 825 -sha256 -extfile "$work/server.ext" -out "$work/server.pem" 2>/dev/null

chmod 600 "$work/ca.key" "$work/server.key"
mv -f "$work/ca.key" "$work/server.key" .
mv -f "$work/ca.pem" "$work/server.pem" .

#!/usr/bin/env bash
# Makes a CA and one certificate signed by it, in the folder given (a build folder; never commit
# these keys). Keeps existing files that are still valid for a day, so rebuilding changes nothing.
#   make-test-certificate.sh server   FOLDER  ->  ca.pem ca.key server.pem server.key
#       TLS for localhost, 127.0.0.1 and ::1 (the stand-in services; clients trust ca.pem
#       through WAYLOFT_TLS_CA_FILE)
#   make-test-certificate.sh codesign FOLDER  ->  ca.pem signer.pem signer.key
#       code signing of the demo product (the installer trusts ca.pem through WAYLOFT_TRUST_ROOTS)
set -euo pipefail

role="${1:?usage: make-test-certificate.sh server|codesign OUTPUT_FOLDER}"
out="${2:?usage: make-test-certificate.sh server|codesign OUTPUT_FOLDER}"

case "$role" in
  server)
    leaf=server
    organisation="Wayloft Stage Test"
    ca_name="Wayloft Stage Test CA"
    leaf_name="localhost"
    usage="keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1"
    keep_ca_key=yes ;;
  codesign)
    leaf=signer
    organisation="Corvane Demo"
    ca_name="Corvane Demo Code Signing CA"
    leaf_name="Corvane Demo Publisher"
    usage="keyUsage=critical,digitalSignature
extendedKeyUsage=codeSigning"
    keep_ca_key=no ;;
  *) echo "make-test-certificate.sh: unknown role '$role'" >&2; exit 64 ;;
esac

mkdir -p "$out"
cd "$out"

if [ -s ca.pem ] && [ -s "$leaf.pem" ] && [ -s "$leaf.key" ] &&
   openssl x509 -in "$leaf.pem" -noout -checkend 86400 >/dev/null 2>&1 &&
   openssl verify -CAfile ca.pem "$leaf.pem" >/dev/null 2>&1; then
  exit 0
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 3650 \
  -subj "/O=$organisation/CN=$ca_name" \
  -keyout "$work/ca.key" -out "$work/ca.pem" \
  -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -addext "subjectKeyIdentifier=hash" 2>/dev/null

openssl req -new -newkey rsa:2048 -nodes -sha256 \
  -subj "/O=$organisation/CN=$leaf_name" \
  -keyout "$work/$leaf.key" -out "$work/$leaf.csr" 2>/dev/null

cat > "$work/$leaf.ext" <<EXT
basicConstraints=critical,CA:FALSE
$usage
subjectKeyIdentifier=hash
authorityKeyIdentifier=keyid,issuer
EXT

openssl x509 -req -in "$work/$leaf.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" \
  -CAcreateserial -days 825 -sha256 -extfile "$work/$leaf.ext" -out "$work/$leaf.pem" 2>/dev/null

chmod 600 "$work/ca.key" "$work/$leaf.key"
[ "$keep_ca_key" = yes ] && mv -f "$work/ca.key" .
mv -f "$work/$leaf.key" "$work/ca.pem" "$work/$leaf.pem" .

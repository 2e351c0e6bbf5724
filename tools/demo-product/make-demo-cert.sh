#!/usr/bin/env bash
# Makes the demo's code-signing CA and signer certificate in the folder given (the build
# folder; never commit these keys):  ca.pem  signer.pem  signer.key
# The installer trusts ca.pem through WAYLOFT_TRUST_ROOTS. Keeps existing files that are
# still valid for a day, so rebuilding does not change them.
set -euo pipefail

out="${1:?usage: make-demo-cert.sh OUTPUT_FOLDER}"
mkdir -p "$out"
cd "$out"

if [ -s ca.pem ] && [ -s signer.pem ] && [ -s signer.key ] &&
   openssl x509 -in signer.pem -noout -checkend 86400 >/dev/null 2>&1 &&
   openssl verify -CAfile ca.pem signer.pem >/dev/null 2>&1; then
  exit 0
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 3650 \
  -subj "/O=Corvane Demo/CN=Corvane Demo Code Signing CA" \
  -keyout "$work/ca.key" -out "$work/ca.pem" \
  -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -addext "subjectKeyIdentifier=hash" 2>/dev/null

openssl req -new -newkey rsa:2048 -nodes -sha256 \
  -subj "/O=Corvane Demo/CN=Corvane Demo Publisher" \
  -keyout "$work/signer.key" -out "$work/signer.csr" 2>/dev/null

cat > "$work/signer.ext" <<'EXT'
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=codeSigning
subjectKeyIdentifier=hash
authorityKeyIdentifier=keyid,issuer
EXT

openssl x509 -req -in "$work/signer.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" \
  -CAcreateserial -days 825 -sha256 -extfile "$work/signer.ext" -out "$work/signer.pem" 2>/dev/null

chmod 600 "$work/signer.key"
mv -f "$work/signer.key" "$work/ca.pem" "$work/signer.pem" .

#!/usr/bin/env bash
# Authenticode-signs the Windows program with osslsigncode (SHA-256), writing a new file:
#   sign-windows.sh <program.exe> <signed.exe>
# The signer comes from the environment (the build passes its settings through):
#   WAYLOFT_SIGN_CERT            PEM: the signer's certificate, then the chain up to (not including) the root
#   WAYLOFT_SIGN_KEY             its private key: a PEM file, or a PKCS#11 URI ("pkcs11:token=...;object=...")
#                                when WAYLOFT_SIGN_PKCS11_MODULE names a hardware key's module
#   WAYLOFT_SIGN_PKCS11_ENGINE   the OpenSSL engine that speaks PKCS#11 (libp11's pkcs11.so); optional
#   WAYLOFT_SIGN_PASSWORD_FILE   a file holding the key's passphrase or the token's PIN; optional
#   WAYLOFT_SIGN_TIMESTAMP_URL   an RFC 3161 time-stamping service; optional
# The passphrase is read from its file by osslsigncode, never put on a command line.
set -euo pipefail

in=${1:?program to sign}
out=${2:?signed file to write}
: "${WAYLOFT_SIGN_CERT:?WAYLOFT_SIGN_CERT must name the signer's certificate chain (PEM)}"
: "${WAYLOFT_SIGN_KEY:?WAYLOFT_SIGN_KEY must name the signer's key (a PEM file or a PKCS#11 URI)}"

command=(osslsigncode sign -h sha256 -n "Wayloft online installer" -certs "$WAYLOFT_SIGN_CERT")
if [ -n "${WAYLOFT_SIGN_PKCS11_MODULE:-}" ]; then
  [ -n "${WAYLOFT_SIGN_PKCS11_ENGINE:-}" ] && command+=(-pkcs11engine "$WAYLOFT_SIGN_PKCS11_ENGINE")
  command+=(-pkcs11module "$WAYLOFT_SIGN_PKCS11_MODULE")
fi
command+=(-key "$WAYLOFT_SIGN_KEY")
[ -n "${WAYLOFT_SIGN_PASSWORD_FILE:-}" ] && command+=(-readpass "$WAYLOFT_SIGN_PASSWORD_FILE")
[ -n "${WAYLOFT_SIGN_TIMESTAMP_URL:-}" ] && command+=(-ts "$WAYLOFT_SIGN_TIMESTAMP_URL")

# A half-written file never takes the program's name: osslsigncode writes beside it first.
rm -f "$out.signing"
if ! "${command[@]}" -in "$in" -out "$out.signing" >"$out.signing.log" 2>&1; then
  cat "$out.signing.log" >&2
  rm -f "$out.signing" "$out.signing.log"
  echo "sign-windows: osslsigncode could not sign $in" >&2
  exit 1
fi
rm -f "$out.signing.log"
mv -f "$out.signing" "$out"

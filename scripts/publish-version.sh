#!/usr/bin/env bash
# Publishes a new version of the product installer: signs the setup program, checks the
# signature as the installer will, computes its MD5 and size, and writes what the update
# server answers to /queryDownloader for it, with the values written out:
#   DATA/<file>                    the signed setup, as the download host serves it
#   DATA/catalog.json              the stand-in services' catalog, its "downloaders" entry replaced
#   DATA/downloader-<key>.xml      the <Downloader> document, for a real update server
# The setup given is not changed. See docs/publishing.md.
set -euo pipefail

usage() {
  cat >&2 <<'EOF'
usage: publish-version.sh [options] SETUP CERT KEY
  --version V          Software_version of the setup (required; a plain name: digits, letters, . _ -)
  --data DIR           folder the download host serves (stage --data DIR); default: build/publish
  --base-url URL       where DIR is served; default ${https} (the stage's HTTPS listener)
  --file NAME          name the setup is published under, .exe added when missing; default: the
                       name the demo and the build use (scripts/published-file-name)
  --chain PEM          certificates between the signer and its root, carried in the signature
  --trust-roots PEM    roots the installer trusts (WAYLOFT_TRUST_ROOTS); the signature must verify
                       against them; default: the last certificate of --chain
  --downloader-id N    the installer build's id (327); --package-type 2 makes the 64-bit entry N/2
  --software-id N      Software_id (12)        --name TEXT      Software_name (Wayloft)
  --process NAME       Process_name (Wayloft.exe)
  --sign-tool PATH     wayloft-sign (default build/release/tools/sign/wayloft-sign)
EOF
  exit 64
}

die() {
  echo "publish-version.sh: $*" >&2
  exit 1
}

here="$(cd "$(dirname "$0")/.." && pwd)"
temporary=()
trap 'rm -f "${temporary[@]}"' EXIT
version="" data="$here/build/publish" base_url='${https}' file="$(head -n 1 "$here/scripts/published-file-name")" chain="" roots=""
downloader_id=327 package_type="" software_id=12 name="Wayloft" process="Wayloft.exe"
sign_tool="$here/build/release/tools/sign/wayloft-sign"
positional=()
while [ $# -gt 0 ]; do
  case "$1" in
    --version|--data|--base-url|--file|--chain|--trust-roots|--downloader-id|--package-type|--software-id|--name|--process|--sign-tool)
      [ $# -ge 2 ] || usage ;;&
    --version) version="$2"; shift 2 ;;
    --data) data="$2"; shift 2 ;;
    --base-url) base_url="${2%/}"; shift 2 ;;
    --file) file="$2"; shift 2 ;;
    --chain) chain="$2"; shift 2 ;;
    --trust-roots) roots="$2"; shift 2 ;;
    --downloader-id) downloader_id="$2"; shift 2 ;;
    --package-type) package_type="$2"; shift 2 ;;
    --software-id) software_id="$2"; shift 2 ;;
    --name) name="$2"; shift 2 ;;
    --process) process="$2"; shift 2 ;;
    --sign-tool) sign_tool="$2"; shift 2 ;;
    -h|--help) usage ;;
    --*) echo "publish-version.sh: unknown option $1" >&2; usage ;;
    *) positional+=("$1"); shift ;;
  esac
done
[ ${#positional[@]} -eq 3 ] || usage
setup="${positional[0]}" cert="${positional[1]}" key="${positional[2]}"

# What the installer would refuse or misuse, refused here instead.
[ -n "$version" ] || die "--version is required"
[[ "$version" =~ ^[A-Za-z0-9._-]+$ ]] || die "the version '$version' is not a plain name (it becomes part of a file name)"
[[ "$downloader_id" =~ ^[0-9]+$ && "$software_id" =~ ^[0-9]+$ ]] || die "--downloader-id and --software-id are numbers"
[ -z "$package_type" ] || [ "$package_type" = 2 ] || die "--package-type is 2 or absent"
[[ "$process" =~ ^[^/\\]+$ ]] || die "--process is a file name, not a path"
[ -f "$setup" ] || die "no setup program $setup"
[ -r "$cert" ] && [ -r "$key" ] || die "cannot read the certificate $cert or the key $key"
[ -z "$chain" ] || [ -r "$chain" ] || die "cannot read the chain $chain"
[[ "$file" == *.exe ]] || file="$file.exe"  # only a URL ending in .exe is run; any other is kept as a package
[[ "$file" =~ ^[A-Za-z0-9._-]+$ ]] || die "the file name '$file' is not a plain name"
case "$base_url" in
  '${https}'|'${http}'|https://*|http://*) ;;
  *) die "--base-url must start with https:// or http://" ;;
esac
url="$base_url/$file"
# The installer takes a URL holding "cdn." or "dl." for a CDN's and never downloads from it directly.
case "$url" in *cdn.*|*dl.*) die "the URL $url holds \"cdn.\" or \"dl.\": the installer would not use it" ;; esac
if [ -z "$roots" ] && [ -n "$chain" ]; then
  roots="$(mktemp)"
  temporary+=("$roots")
  # The last certificate of the chain: its root.
  awk '/-----BEGIN CERTIFICATE-----/{block=""} {block=block $0 "\n"} /-----END CERTIFICATE-----/{last=block} END{printf "%s", last}' \
    "$chain" > "$roots"
fi
[ -n "$roots" ] || die "--trust-roots (or --chain) is needed to check the signature as the installer will"

mkdir -p "$data"
published="$data/$file"
staging="$(mktemp "$data/.publish-XXXXXX")"
temporary+=("$staging")
cp "$setup" "$staging"

# Sign: PE setups with osslsigncode (Authenticode), anything else with wayloft-sign (appended).
if [ "$(head -c 2 "$staging" | od -An -c | tr -d ' ')" = "MZ" ]; then
  command -v osslsigncode >/dev/null || die "osslsigncode is needed to sign a PE setup"
  signed="$(mktemp "$data/.publish-XXXXXX")"
  signer="$(mktemp)"
  temporary+=("$signed" "$signer")
  cat "$cert" ${chain:+"$chain"} > "$signer"
  rm -f "$signed"  # osslsigncode writes a new file
  osslsigncode sign -certs "$signer" -key "$key" -h sha256 -in "$staging" -out "$signed" >/dev/null ||
    die "osslsigncode could not sign $setup"
  mv -f "$signed" "$staging"
else
  [ -x "$sign_tool" ] || die "no $sign_tool (make build, or --sign-tool)"
  "$sign_tool" sign --key "$key" --cert "$cert" ${chain:+--chain "$chain"} "$staging" ||
    die "wayloft-sign could not sign $setup"
fi
[ -x "$sign_tool" ] || die "no $sign_tool to check the signature (make build, or --sign-tool)"
WAYLOFT_TRUST_ROOTS="$roots" "$sign_tool" verify "$staging" >/dev/null ||
  die "the signed setup does not verify against $roots: the installer would refuse it"

md5="$(md5sum "$staging" | cut -d' ' -f1)"
size="$(stat -c %s "$staging")"
chmod 0644 "$staging"
mv -f "$staging" "$published"

key_name="$downloader_id${package_type:+/$package_type}"
entry="$(jq -n --arg id "$software_id" --arg name "$name" --arg version "$version" --arg process "$process" \
  --arg url "$url" --arg md5 "$md5" --arg size "$size" \
  '{Software_id: $id, Software_name: $name, Software_version: $version, Process_name: $process,
    Download_url: $url, Extra_download_url: $url, Md5: $md5, Filesize: $size}')"
# Every output is written to a new file of its own and renamed into place, so that a link
# planted in the folder under an output's name is replaced, never written through.
catalog="$data/catalog.json"
new_catalog="$(mktemp "$data/.publish-XXXXXX")"
temporary+=("$new_catalog")
if [ -s "$catalog" ]; then
  jq --arg key "$key_name" --argjson entry "$entry" '.downloaders[$key] = $entry' "$catalog" > "$new_catalog" ||
    die "$catalog is not a JSON document"
else
  jq -n --arg key "$key_name" --argjson entry "$entry" '.downloaders[$key] = $entry' > "$new_catalog"
fi
chmod 0644 "$new_catalog"
mv -f "$new_catalog" "$catalog"

# The same values as the update server's document; a real server answers it as it stands
# (a ${...} base URL is the stage's and is replaced by it). Each value is escaped whole,
# whatever characters (line breaks too) it holds.
document="$data/downloader-${key_name/\//-}.xml"
new_document="$(mktemp "$data/.publish-XXXXXX")"
temporary+=("$new_document")
jq -r 'def xml: gsub("&"; "&amp;") | gsub("<"; "&lt;") | gsub(">"; "&gt;");
  "<Downloader>", (to_entries[] | "<\(.key)>\(.value | xml)</\(.key)>"), "</Downloader>"' <<<"$entry" > "$new_document"
chmod 0644 "$new_document"
mv -f "$new_document" "$document"

echo "published $published"
echo "  Software_version $version, Md5 $md5, Filesize $size"
echo "  Download_url $url"
echo "  catalog entry \"$key_name\" in $catalog; document $document"

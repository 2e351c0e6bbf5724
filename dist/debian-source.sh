#!/usr/bin/env bash
# Fetches and unpacks Debian's source package PACKAGE from the mirror the system's apt already
# uses (dist/apt-mirror.sh), into WORK/src/PACKAGE; prints the package's version.
#   dist/debian-source.sh PACKAGE WORK
set -euo pipefail

package=$1 work="$(realpath -m "$2")"
root="$(cd "$(dirname "$0")/.." && pwd)"
mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/src/$package.dl"
[ -f "$work/apt/sources.list" ] || "$root/dist/apt-mirror.sh" deb-src >"$work/apt/sources.list"
apt_opts=(-o "Dir::Etc::SourceList=$work/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
          -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache"
          -o APT::Sandbox::User=root -qq)
[ -n "$(ls "$work/apt/lists" | grep -v partial)" ] || apt-get "${apt_opts[@]}" update
# Newest first; a version the index lists but the mirror does not serve yet is passed over.
fetched=""
for version in $(apt-cache "${apt_opts[@]}" showsrc "$package" | sed -n 's/^Version: //p' | sort -urV); do
  rm -f "$work/src/$package.dl"/*
  if (cd "$work/src/$package.dl" && apt-get "${apt_opts[@]}" source --download-only "$package=$version" 2>/dev/null); then
    fetched=$version
    break
  fi
done
[ -n "$fetched" ] || { echo "debian-source: no source of $package could be fetched" >&2; exit 1; }
dpkg-source --no-check -x "$work/src/$package.dl"/"${package}"_*.dsc "$work/src/$package" >/dev/null
echo "$fetched"

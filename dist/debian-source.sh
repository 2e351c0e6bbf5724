#!/usr/bin/env bash
# Debian's own source packages from the mirror the system's apt already uses (dist/apt-mirror.sh),
# through a private apt index in the machine-wide library cache (scripts/library-cache.sh),
# refreshed when it is older than WAYLOFT_SOURCE_INDEX_HOURS (24) or the system's sources changed;
# the system's apt configuration is never touched.
#   dist/debian-source.sh PACKAGE WORK        -> unpacks it into WORK/src/PACKAGE; prints its version
#   dist/debian-source.sh --version PACKAGE   -> the newest version the index lists (what a fetch takes)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/library-cache.sh"
state="$(library_cache_root)/apt"
apt_opts=(-o "Dir::Etc::SourceList=$state/sources.list" -o Dir::Etc::SourceParts=/dev/null
          -o "Dir::State::Lists=$state/lists" -o "Dir::Cache=$state/cache" -o Debug::NoLocking=1
          -o "APT::Sandbox::User=$(id -un)" -o Acquire::Languages=none -qq)

# The index, made or refreshed under a lock that other builds on the machine wait for.
refresh_index() {
  local lock sources
  mkdir -p "$state/lists/partial" "$state/cache/archives/partial"
  exec {lock}>"$state/lock"
  flock "$lock"
  sources=$("$root/dist/apt-mirror.sh" deb-src)
  if [ "$sources" != "$(cat "$state/sources.list" 2>/dev/null)" ] || [ ! -f "$state/updated" ] ||
     [ -n "$(find "$state/updated" -mmin +$((${WAYLOFT_SOURCE_INDEX_HOURS:-24} * 60)))" ]; then
    echo "$sources" >"$state/sources.list"
    rm -f "$state/updated"
    apt-get "${apt_opts[@]}" update >&2
    touch "$state/updated"
  fi
  exec {lock}>&-
}

# Newest first.
listed_versions() {
  apt-cache "${apt_opts[@]}" showsrc "$1" | sed -n 's/^Version: //p' | sort -urV
}

refresh_index
if [ "$1" = --version ]; then
  version=$(listed_versions "$2" | head -n 1)
  [ -n "$version" ] || { echo "debian-source: the index lists no source of $2" >&2; exit 1; }
  echo "$version"
  exit 0
fi

package=$1 work="$(realpath -m "$2")"
mkdir -p "$work/src/$package.dl"
# A version the index lists but the mirror does not serve yet is passed over.
fetched=""
for version in $(listed_versions "$package"); do
  rm -f "$work/src/$package.dl"/*
  if (cd "$work/src/$package.dl" && apt-get "${apt_opts[@]}" source --download-only "$package=$version" 2>/dev/null); then
    fetched=$version
    break
  fi
done
[ -n "$fetched" ] || { echo "debian-source: no source of $package could be fetched" >&2; exit 1; }
dpkg-source --no-check -x "$work/src/$package.dl"/"${package}"_*.dsc "$work/src/$package" >/dev/null
echo "$fetched"

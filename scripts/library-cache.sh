# The machine-wide cache of libraries built from source packages, sourced by the scripts that
# build them (dist/build-curl.sh, dist/build-small-libs.sh, scripts/build-windows-deps.sh), so
# that only a machine's first build pays for them, whichever clone asks.
#
# An entry is one library built into its own prefix, filed under the digest of its key: a text
# naming what made it (the script's digest, the source package's version, the compiler's and
# the system libraries' packages). An entry is used only when its key file says exactly that
# key and every file of its prefix, and no other, has the digest its content list gives; any
# other entry is built again. An entry is built in a staging folder and renamed into place
# whole, so a build that stops half-way leaves nothing that is trusted.
#
# The folder: $WAYLOFT_BUILD_CACHE, else /var/cache/wayloft-build where it can be written,
# else ${XDG_CACHE_HOME:-~/.cache}/wayloft-build.

library_cache_root() {
  local root=${WAYLOFT_BUILD_CACHE:-}
  if [ -z "$root" ]; then
    if mkdir -p /var/cache/wayloft-build 2>/dev/null && [ -w /var/cache/wayloft-build ]; then
      root=/var/cache/wayloft-build
    else
      root=${XDG_CACHE_HOME:-$HOME/.cache}/wayloft-build
    fi
  fi
  mkdir -p "$root/entries" "$root/staging" "$root/locks"
  (cd "$root" && pwd)
}

# "package version" for each installed Debian package named (the toolchain and the system
# libraries a build compiles against); "package none" for one that is not installed.
installed_versions() {
  local package version
  for package in "$@"; do
    version=$(dpkg-query -W -f='${Version}' "$package" 2>/dev/null) || version=none
    echo "$package ${version:-none}"
  done
}

# The digests of the files of `folder`, one "digest  path" line each, in path order.
_cache_content_list() {
  (cd "$1" && find . \( -type f -o -type l \) -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum)
}

# Whether `folder` holds key file `key` saying exactly `text` and a prefix whose content is
# exactly what its content list says.
_cache_verified() {
  local folder=$1 key=$2 text=$3
  [ -f "$folder/$key" ] && [ -f "$folder/content.sha256" ] && [ -d "$folder/prefix" ] || return 1
  [ "$(cat "$folder/$key")" = "$text" ] || return 1
  [ "$(_cache_content_list "$folder/prefix")" = "$(cat "$folder/content.sha256")" ]
}

# cache_entry NAME KEY COMMAND [ARGS...]: prints the folder of NAME's verified entry for KEY,
# whose prefix is in <folder>/prefix; builds it first when it is missing, stale or damaged, by
# running COMMAND ARGS... PREFIX, a program of its own (its errors stop it, whatever the
# caller's shell does with them) that installs into PREFIX and may work beside it. Concurrent
# callers wait for each other.
cache_entry() {
  local _name=$1 _key=$2
  shift 2
  local _root _digest _entry _staging _lock
  _root=$(library_cache_root)
  _digest=$(printf '%s' "$_key" | sha256sum | cut -c1-24)
  _entry=$_root/entries/$_name-$_digest
  exec {_lock}>"$_root/locks/$_name-$_digest.lock"
  flock "$_lock"
  if ! _cache_verified "$_entry" key "$_key"; then
    [ -e "$_entry" ] && echo "library-cache: $_name: the entry in $_entry does not verify; building it again" >&2
    # What a build of this key left when it was killed: no other builder of it can be running.
    rm -rf "$_entry" "$_root/staging/$_name-$_digest".*
    _staging=$(mktemp -d "$_root/staging/$_name-$_digest.XXXXXX")
    if ! "$@" "$_staging/prefix" >&2 || [ ! -d "$_staging/prefix" ]; then
      rm -rf "$_staging"
      exec {_lock}>&-
      echo "library-cache: $_name did not build" >&2
      return 1
    fi
    _cache_content_list "$_staging/prefix" >"$_staging/content.sha256"
    printf '%s' "$_key" >"$_staging/key"
    mv -T "$_staging" "$_entry"
  fi
  exec {_lock}>&-
  echo "$_entry"
}

# cache_install DEST ENTRY...: DEST/prefix holds the union of the entries' prefixes. Left as it
# is when DEST/installed-key names the same entries and its prefix still verifies; otherwise
# copied again (timestamps kept, so builds that use it see nothing new), and the key written last.
cache_install() {
  local _dest=$1
  shift
  local _expected="" _entry
  for _entry in "$@"; do _expected+="$(basename "$_entry")"$'\n'"$(cat "$_entry/key")"$'\n'; done
  mkdir -p "$_dest"
  _cache_verified "$_dest" installed-key "$_expected" && return 0
  rm -rf "$_dest/installed-key" "$_dest/prefix.new"
  mkdir -p "$_dest/prefix.new"
  for _entry in "$@"; do cp -a "$_entry/prefix/." "$_dest/prefix.new/"; done
  _cache_content_list "$_dest/prefix.new" >"$_dest/content.sha256"
  rm -rf "$_dest/prefix"
  mv -T "$_dest/prefix.new" "$_dest/prefix"
  printf '%s' "$_expected" >"$_dest/installed-key"
}

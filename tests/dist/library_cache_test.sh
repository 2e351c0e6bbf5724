#!/usr/bin/env bash
# The machine-wide library cache (scripts/library-cache.sh) with a builder of its own: an entry
# is built once per key, used only while its key and content verify, rebuilt otherwise, never
# left half-made by a build that failed or was killed; a copy that was changed is copied again.
#   library_cache_test.sh SOURCE_DIR WORK_DIR
set -uo pipefail

source_dir=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
export WAYLOFT_BUILD_CACHE=$work/cache
. "$source_dir/scripts/library-cache.sh"
builds=$work/builds
: >"$builds"
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
build_count() { wc -l <"$builds"; }

# Builders, each a program: a library of two files, each build counted; and one whose failing
# step comes before a last step that succeeds.
cat >"$work/good" <<EOF
#!/usr/bin/env bash
set -e
echo built >>"$builds"
mkdir -p "\$2/lib" "\$2/include"
echo "archive \$1" >"\$2/lib/libdemo.a"
echo header >"\$2/include/demo.h"
EOF
cat >"$work/failing" <<EOF
#!/usr/bin/env bash
set -e
mkdir -p "\$2/lib"
echo half >"\$2/lib/libdemo.a"
false
echo header >"\$2/include-never"
EOF
cat >"$work/slow" <<EOF
#!/usr/bin/env bash
mkdir -p "\$2/lib"
echo half >"\$2/lib/libdemo.a"
sleep 60
EOF
chmod +x "$work/good" "$work/failing" "$work/slow"

# expect_builds DESCRIPTION COUNT KEY: takes the entry for KEY, installs it into
# $work/dest, and checks how many builds there have been so far.
expect_builds() {
  local what=$1 count=$2 key=$3 entry
  entry=$(cache_entry demo "$key" "$work/good" "$key") || { fail "$what: no entry"; return; }
  cache_install "$work/dest" "$entry"
  [ "$(build_count)" -eq "$count" ] || fail "$what: $(build_count) builds, expected $count"
  [ "$(cat "$work/dest/prefix/lib/libdemo.a")" = "archive $key" ] || fail "$what: the copy holds another library"
}

expect_builds "first use" 1 "key one"
expect_builds "same key" 1 "key one"
expect_builds "another key" 2 "key two"
expect_builds "the first key again" 2 "key one"

entry=$(cache_entry demo "key one" "$work/good" "key one")
echo changed >"$entry/prefix/include/demo.h"
expect_builds "a changed file" 3 "key one"
echo planted >"$entry/prefix/lib/libplanted.a"
expect_builds "an added file" 4 "key one"
rm "$entry/prefix/include/demo.h"
expect_builds "a missing file" 5 "key one"
printf 'key three' >"$entry/key"
expect_builds "a key file that names another key" 6 "key one"
rm "$entry/content.sha256"
expect_builds "no content list" 7 "key one"

# The copy in the build folder: a change there is undone from the entry, without a build.
echo changed >"$work/dest/prefix/include/demo.h"
expect_builds "a changed copy" 7 "key one"
[ "$(cat "$work/dest/prefix/include/demo.h")" = header ] || fail "the changed copy was kept"

# A failed build leaves no entry and nothing staged.
if cache_entry demo "key four" "$work/failing" "key four" 2>/dev/null; then fail "a failed build gave an entry"; fi
grep -lx "key four" "$WAYLOFT_BUILD_CACHE"/entries/demo-*/key && fail "the failed build's entry is there"
[ -z "$(ls -A "$WAYLOFT_BUILD_CACHE/staging")" ] || fail "a failed build left its staging folder"

# A build killed half-way leaves a staging folder nobody trusts; the next caller builds.
# Its own session, so that the builder goes with it.
setsid bash -c ". '$source_dir/scripts/library-cache.sh'; cache_entry demo 'key five' '$work/slow' 'key five'" \
  >/dev/null 2>&1 &
killed=$!
for _ in $(seq 300); do compgen -G "$WAYLOFT_BUILD_CACHE/staging/*/prefix/lib/libdemo.a" >/dev/null && break; sleep 0.1; done
kill -9 -- -"$killed"
wait "$killed" 2>/dev/null
before=$(build_count)
expect_builds "after a killed build" $((before + 1)) "key five"
[ -z "$(ls -A "$WAYLOFT_BUILD_CACHE/staging")" ] || fail "the killed build's staging folder is still there"

if [ "$failures" -eq 0 ]; then echo "library cache: all checks passed"; fi
[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# The system's own Debian archive as apt is configured, so that nothing in the repository names
# a mirror. Debian's entries are those signed by, or naming, Debian's archive.
#   dist/apt-mirror.sh           -> the main archive's URI (for debootstrap)
#   dist/apt-mirror.sh deb-src   -> deb-src lines for every Debian entry of the system
set -euo pipefail

# One "URI SUITE COMPONENTS..." line per suite of each enabled Debian entry.
entries() {
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk 'function flush() { if (t ~ /(^| )deb( |$)/ && e != "no" && (k ~ /debian/ || u ~ /debian/))
                              for (i = 1; i <= n; i++) print u, s[i], c
                            t = u = c = k = e = ""; n = 0 }
         /^[ \t]*$/ { flush(); next }
         /^Types:/ { t = substr($0, 8) } /^URIs:/ { u = $2 } /^Components:/ { c = substr($0, 13) }
         /^Signed-By:/ { k = $2 } /^Enabled:/ { e = $2 }
         /^Suites:/ { n = 0; for (i = 2; i <= NF; i++) s[++n] = $i }
         END { flush() }' "$f"
  done
  local one
  for one in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$one" ] || continue
    awk '$1 == "deb" && /debian/ { sub(/^deb +(\[[^]]*\] +)?/, ""); print }' "$one"
  done
}

list=$(entries)
[ -n "$list" ] || { echo "apt-mirror: no Debian archive in the apt sources" >&2; exit 1; }
if [ "${1:-}" = deb-src ]; then
  echo "$list" | sed 's/^/deb-src /'
else
  echo "$list" | awk '$2 !~ /-(security|updates|backports)$/ { print $1; exit }'
fi

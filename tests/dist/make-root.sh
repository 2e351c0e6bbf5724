#!/usr/bin/env bash
# A minimal Debian root with only the distributable's baseline (GTK 3 and its stack, a font,
# the CA bundle) and an ordinary user "wayloft", cached: made once, reused by every later run.
# The mirror is the system's own (dist/apt-mirror.sh). Needs root (debootstrap, chroot).
#   tests/dist/make-root.sh SUITE ROOTS_DIR     -> ROOTS_DIR/SUITE
# Exit 0 when the root is ready; 77 when the archive does not serve SUITE.
set -euo pipefail

suite="$1"
roots="$(realpath -m "$2")"
target="$roots/$suite"
ready="$roots/$suite.ready"
[ -f "$ready" ] && exit 0

root_dir="$(cd "$(dirname "$0")/../.." && pwd)"
mirror=$("$root_dir/dist/apt-mirror.sh")
if ! curl -fsSI "$mirror/dists/$suite/Release" >/dev/null 2>&1; then
  echo "make-root: $mirror does not serve $suite" >&2
  exit 77
fi
case "$suite" in
  bookworm) gtk=libgtk-3-0 ;;
  *) gtk=libgtk-3-0t64 ;;
esac

exec 9>"$roots.lock"
flock 9
[ -f "$ready" ] && exit 0
mkdir -p "$roots"
rm -rf "$target"
start=$(date +%s)
# debootstrap's --include does not resolve virtual packages (dconf wants a session bus): the
# baseline is installed by apt inside the root.
debootstrap --variant=minbase "$suite" "$target" "$mirror" >"$roots/$suite.log" 2>&1 &&
  chroot "$target" apt-get -qq update >>"$roots/$suite.log" 2>&1 &&
  DEBIAN_FRONTEND=noninteractive chroot "$target" apt-get -y -qq install --no-install-recommends \
    "$gtk" ca-certificates fonts-dejavu-core >>"$roots/$suite.log" 2>&1 || {
  echo "make-root: making the $suite root failed, see $roots/$suite.log" >&2
  tail -n 20 "$roots/$suite.log" >&2
  exit 1
}
chroot "$target" useradd --create-home --uid 4242 --shell /bin/sh wayloft
chroot "$target" apt-get clean
echo "make-root: $suite root made in $(( $(date +%s) - start )) s" | tee -a "$roots/$suite.log"
touch "$ready"

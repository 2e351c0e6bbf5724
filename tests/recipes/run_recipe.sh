#!/usr/bin/env bash
# Runs one of the README's maker's recipes exactly as written: the first ```sh block under its
# "### TITLE" heading in "## Maker's recipes", with bash -e from the top of the clone, without a
# display (a demo is driven on a private X server). Prints the time it took, and keeps it in
# build/test-logs/recipe-times.txt for make figures.
#   run_recipe.sh SOURCE_DIR "TITLE"
set -euo pipefail
source_dir=$1 title=$2
block=$(awk -v title="### $title" '
  /^## / { in_recipes = ($0 == "## Maker'"'"'s recipes"); found = 0; next }
  in_recipes && /^### / { found = ($0 == title); next }
  found && !taken && /^```sh$/ { reading = 1; next }
  reading && /^```$/ { reading = 0; taken = 1; next }
  reading { print }
' "$source_dir/README.md")
[ -n "$block" ] || { echo "run_recipe: no sh block under \"### $title\" in the README's recipes" >&2; exit 1; }
printf '%s\n' "$block" | sed 's/^/  $ /'
cd "$source_dir"
unset DISPLAY WAYLAND_DISPLAY
export DEMO_HEADLESS=1
started=$(date +%s)
bash -euo pipefail -c "$block"
seconds=$(( $(date +%s) - started ))
echo "recipe \"$title\": $seconds s"
times="$source_dir/build/test-logs/recipe-times.txt"
mkdir -p "$(dirname "$times")"
{ grep -vF "$title"$'\t' "$times" 2>/dev/null || true; printf '%s\t%s\n' "$title" "$seconds"; } >"$times.new"
mv "$times.new" "$times"

#!/usr/bin/env bash
# make figures: writes docs/figures.md, the one place the documentation takes its changing
# figures from, out of what the tools measured on this machine: the sizes of the files make dist
# and make windows wrote, what the last make test took part by part (build/test-logs/times.txt,
# written by scripts/test-parts.sh) and each README recipe's time in it. Run it after a make test
# worth quoting, on a machine as quiet as the figures claim, and commit the page.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
out=docs/figures.md
bytes() { stat -c %s "$1" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta'; }

{
  echo "# Figures"
  echo
  echo "Written by \`make figures\` (\`scripts/figures.sh\`) on $(date -u +%Y-%m-%d) from what this machine's tools"
  echo "measured ($(nproc) cores); the rest of the documentation quotes them from here."
  echo
  echo "## Sizes"
  echo
  echo "| File | Bytes |"
  echo "|---|---:|"
  for file in build/dist/wayloft-online-setup-*; do
    [ -f "$file" ] && echo "| the distributable, \`$file\` (goal: under 4,000,000) | $(bytes "$file") |"
  done
  [ -f build/dist-stage/wayloft-online-setup ] &&
    echo "| the program packed in it, stripped, uncompressed | $(bytes build/dist-stage/wayloft-online-setup) |"
  exe=build/windows/Wayloft-online-setup.exe
  [ -f "$exe" ] && echo "| the Windows program, signed, \`$exe\` (goal: under 4,000,000) | $(bytes "$exe") |"
  map=build/windows/src/app/windows/Wayloft-online-setup.map
  if [ -f "$map" ]; then
    echo
    echo "What makes up the Windows program's code and data (\`scripts/windows-size-table.py\` on its linker map):"
    echo
    python3 scripts/windows-size-table.py "$map"
  fi

  times=build/test-logs/times.txt
  echo
  echo "## make test"
  echo
  if [ ! -s "$times" ]; then
    echo "No \`make test\` has run in this clone yet."
  else
    launcher=$(sed -n 's/^CMAKE_CXX_COMPILER_LAUNCHER:[A-Z]*=//p' build/test/CMakeCache.txt 2>/dev/null)
    echo "The last \`make test\` here, part by part (load average before and after each part)$([ -n "$launcher" ] &&
      echo ", compiled through \`$launcher\` (a compiler cache CI does not have)"):"
    echo
    echo "| Part | Seconds | Result | Load before | Load after |"
    echo "|---|---:|---|---:|---:|"
    total=0
    while IFS=$'\t' read -r name seconds status before after; do
      result=passed
      [ "$status" = 0 ] || result="failed ($status)"
      echo "| $name | $seconds | $result | $before | $after |"
      total=$((total + seconds))
    done <"$times"
    echo "| **all** | $total | | | |"
  fi
  recipes=build/test-logs/recipe-times.txt
  echo
  echo "## The README's recipes"
  echo
  if [ ! -s "$recipes" ]; then
    echo "No recipe has run in this clone yet (\`ctest -L recipes\` after \`make test\` or \`make dist\`)."
  else
    echo "Each as \`make test\` last ran it (\`tests/recipes\`):"
    echo
    echo "| Recipe | Seconds |"
    echo "|---|---:|"
    while IFS=$'\t' read -r title seconds; do echo "| $title | $seconds |"; done <"$recipes"
  fi
} >"$out.new"
mv "$out.new" "$out"
echo "wrote $out"

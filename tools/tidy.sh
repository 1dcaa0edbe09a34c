#!/usr/bin/env bash
# Runs clang-tidy with the tree's .clang-tidy over the project's own sources
# (src, sim, drivers, tests, bench, fuzz) listed in build/compile_commands.json, two at
# a time. Prints each finding and a summary; fails when there is any.
#   tools/tidy.sh [BUILD_DIR] [FILE_REGEX]
set -uo pipefail
cd "$(dirname "$0")/.."
top=$PWD
build=${1:-build}
only=${2:-.}
if [ ! -f "$build/compile_commands.json" ]; then
  echo "tidy: no $build/compile_commands.json (configure the tree first)" >&2
  exit 2
fi
mapfile -t files < <(python3 - "$build/compile_commands.json" "$top" "$only" <<'PY'
import json, re, sys
entries = json.load(open(sys.argv[1]))
top, only = sys.argv[2], re.compile(sys.argv[3])
own = re.compile(re.escape(top) + r"/(src|sim|drivers|tests|bench|fuzz)/")
for f in sorted({e["file"] for e in entries}):
    if own.match(f) and only.search(f):
        print(f)
PY
)
if [ ${#files[@]} -eq 0 ]; then
  echo "tidy: no sources match" >&2
  exit 2
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
echo "tidy: ${#files[@]} sources, 2 at a time"
runner=$(command -v run-clang-tidy || command -v run-clang-tidy-14 || true)
if [ -n "$runner" ]; then
  # It takes regular expressions: one anchored expression per source.
  mapfile -t patterns < <(printf '%s\n' "${files[@]}" | sed 's/[][\.*^$+?(){}|]/\\&/g; s/^/^/; s/$/$/')
  "$runner" -p "$build" -j 2 -quiet "${patterns[@]}" >"$log" 2>/dev/null
else
  printf '%s\0' "${files[@]}" | xargs -0 -n 4 -P 2 clang-tidy -p "$build" --quiet >"$log" 2>/dev/null
fi
# A header shared by several sources is reported once per source: keep one.
findings=$(sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E '^/.*:[0-9]+:[0-9]+: (warning|error):' | sort -u)
if [ -z "$findings" ]; then
  echo "tidy: clean"
  exit 0
fi
echo "$findings" | sed "s|^$top/||"
echo "tidy: $(echo "$findings" | wc -l) findings"
echo "$findings" | grep -oE '\[[a-z0-9.,-]+\]$' | sort | uniq -c | sort -rn
exit 1

#!/usr/bin/env bash
# Fails, naming file:line, for every include in src/, sim/ and drivers/ that points up
# the layers of tools/layers.txt, names something outside them, or reaches
# window code from outside a ui/ folder.
#   tools/check_layers.sh [TREE [TABLE]]   (defaults: this repository, tools/layers.txt)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tree=${1:-$here/..}
table=$(cd "$(dirname "${2:-$here/layers.txt}")" && pwd)/$(basename "${2:-$here/layers.txt}")
cd "$tree" || exit 2
[ -r "$table" ] || { echo "check_layers: no layer table $table" >&2; exit 2; }

dirs=()
for d in src sim drivers; do [ -d "$d" ] && dirs+=("$d"); done
[ ${#dirs[@]} -gt 0 ] || { echo "check_layers: no src/, sim/ or drivers/ under $tree" >&2; exit 2; }

find "${dirs[@]}" -type f \( -name "*.h" -o -name "*.cpp" \) -print0 | LC_ALL=C sort -z |
  xargs -0 awk '
    NR == FNR {
      sub(/#.*/, "")
      if (NF == 0) next
      ++line_rank
      for (i = 1; i <= NF; ++i) rank[$i] = line_rank
      next
    }
    FNR == 1 {
      n = split(FILENAME, p, "/")
      # sim/ and drivers/ name their folders in full; src/ by the folder alone.
      top = p[1] == "src" ? "" : p[1] "/"
      folder = top p[2]
      kind = (n > 3 && (p[3] == "ui" || p[3] == "qt")) ? "window" : "core"
      known = folder in rank
      if (!known) report(FILENAME, 1, "folder " folder " is not in the layer table")
    }
    /^[ \t]*#[ \t]*include[ \t]*"/ {
      if (!known) next
      path = $0
      sub(/^[^"]*"/, "", path)
      sub(/".*$/, "", path)
      if (path ~ /(^|\/)\.\.(\/|$)/) { report(FILENAME, FNR, "\"" path "\" climbs out of its folder"); next }
      m = split(path, q, "/")
      if (m == 1) next  # beside the including file
      target = q[1]
      if (top != "" && ((top target) in rank)) target = top target
      if (!(target in rank)) { report(FILENAME, FNR, "\"" path "\" is outside the layers"); next }
      if (rank[target] > rank[folder]) {
        report(FILENAME, FNR, "\"" path "\": " folder " may not include " target ", which sits above it")
      } else if (rank[target] == rank[folder] && target != folder) {
        report(FILENAME, FNR, "\"" path "\": " folder " may not include " target ", which sits beside it")
      } else if (m > 2 && (q[2] == "ui" || q[2] == "qt") && kind == "core") {
        report(FILENAME, FNR, "\"" path "\": window code is included only from ui/ or qt/ folders")
      }
    }
    function report(file, line, text) {
      print file ":" line ": " text
      ++bad
    }
    END {
      if (bad) { print bad " forbidden include(s); the layers are in tools/layers.txt"; exit 1 }
      print "layers: every include points down"
    }
  ' "$table" || exit 1

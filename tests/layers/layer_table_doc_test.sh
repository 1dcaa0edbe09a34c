#!/usr/bin/env bash
# The layer table of docs/architecture.md names every folder of
# tools/layers.txt and no other, bottom to top: a folder's row never comes
# after the row of a folder above it.
#   layer_table_doc_test.sh ARCHITECTURE_MD LAYERS_TXT
set -uo pipefail
doc=$1 table=$2
[ -r "$doc" ] && [ -r "$table" ] || { echo "layer table: cannot read $doc or $table"; exit 2; }

# "folder rank", one a line, from the layer table.
ranks=$(sed 's/#.*//' "$table" | awk 'NF { ++rank; for (i = 1; i <= NF; ++i) print $i, rank }')
# "folder row", one a line, from the document's table: the backticked names
# of each row's first column, rows counted from the first under the header.
rows=$(awk '
  /^\| folder \| holds \| may include \|/ { inside = 1; next }
  inside && /^\| ---/ { next }
  inside && !/^\|/ { exit }
  inside {
    ++row
    split($0, column, "|")
    first = column[2]
    while (match(first, /`[^`]+`/)) {
      print substr(first, RSTART + 1, RLENGTH - 2), row
      first = substr(first, RSTART + RLENGTH)
    }
  }' "$doc")
[ -n "$rows" ] || { echo "layer table: $doc holds no table headed '| folder | holds | may include |'"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "$ranks" >"$work/ranks"
echo "$rows" >"$work/rows"
failures=$(awk '
  FNR == NR { rank[$1] = $2; next }
  {
    row[$1] = $2
    if (!($1 in rank)) print "the document names " $1 ", which tools/layers.txt lacks"
  }
  END {
    for (f in rank) if (!(f in row)) print "the document lacks " f " of tools/layers.txt"
    for (a in row) for (b in row)
      if ((a in rank) && (b in rank) && rank[a] < rank[b] && row[a] > row[b])
        print "the document puts " a " after " b ", which sits above it"
  }' "$work/ranks" "$work/rows" | sort)
if [ -n "$failures" ]; then
  echo "$failures"
  echo "docs/architecture.md's layer table does not follow tools/layers.txt"
  exit 1
fi
echo "layer table: the document names the $(wc -l <"$work/ranks") folders of tools/layers.txt in their order"

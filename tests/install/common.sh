# Sourced by the install tests: a work folder removed at exit ($work), the
# failure report, and the words tessalyctl itself lists, so the tests follow
# its command table.

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAILED: $*"
  exit 1
}

# An installed file must not name the source or the build folder, neither
# by its path (compiled into a program or library, a run path) nor by a
# path that climbs out of a build folder into the checkout ("../src/...",
# the form in which ccache hands the compiler its sources): either points
# back at the machine the tree was built on.
#   check_names_no_build_folder TREE WHAT SOURCE_DIR BUILD_DIR
check_names_no_build_folder() {
  local tree=$1 what=$2 source=$3 build=$4 folder found climbs=()
  for folder in "$source" "$build"; do
    found=$(grep -rlaF "$folder" "$tree")
    [ -z "$found" ] || fail "$what naming $folder: $found"
  done
  for folder in "$source"/*/; do
    climbs+=(-e "../$(basename "$folder")/")
  done
  found=$(grep -rlaF "${climbs[@]}" "$tree")
  [ -z "$found" ] || fail "$what naming files of the checkout by ../ paths: $found"
}

# The commands of `tessalyctl --help`, one per line.
tessalyctl_commands() {
  "$1" --help | sed -n '/^Commands:/,/^$/{/^  /s/^  \([^ ]*\).*/\1/p}'
}

# The subcommands in a command's synopsis ("profile list | show NAME | ..."
# gives list, show, ...): lower-case words first in a |-separated part.
tessalyctl_subcommands() {
  local program=$1 command=$2 line part word
  line=$("$program" --help | sed -n '/^Commands:/,/^$/p' | grep "^  $command\( \|$\)")
  line=${line#  }
  while [ -n "$line" ]; do
    part=${line%% | *}
    [ "$part" = "$line" ] && line= || line=${line#* | }
    [[ $part == "$command" || $part == "$command "* ]] && part=${part#"$command"}
    part=${part# }
    word=${part%% *}
    [[ $word =~ ^[a-z][a-z-]*$ ]] && echo "$word"
  done
  return 0
}

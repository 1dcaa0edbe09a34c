# Sourced by the install tests: a work folder removed at exit ($work), the
# failure report, and the words tessalyctl itself lists, so the tests follow
# its command table.

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAILED: $*"
  exit 1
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

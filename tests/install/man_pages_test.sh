#!/usr/bin/env bash
# Each manual page renders with `man --warnings` and no warning, and the
# pages describe every command the programs list.
#   man_pages_test.sh MAN_DIR TESSALYCTL TESSALY_SIMCARD PAGE...
set -uo pipefail
dir=$1 ctl=$2 simcard=$3
shift 3
source "$(dirname "$0")/common.sh"

for page in "$@"; do
  file=$dir/$page.gz
  [ -f "$file" ] || fail "$page.gz was not built (is scdoc installed?)"
  MANWIDTH=80 man --warnings -l "$file" >"$work/$page.txt" 2>"$work/$page.err" ||
    fail "man -l $page exited non-zero: $(cat "$work/$page.err")"
  [ -s "$work/$page.err" ] && fail "man --warnings $page: $(cat "$work/$page.err")"
  grep -q '^NAME' "$work/$page.txt" || fail "$page renders without a NAME section"
  echo "$page: $(wc -l <"$work/$page.txt") lines, no warnings"
done

# A heading "       WORDS" (a definition in the page) for every command.
heading() {
  grep -qE "^ {7}$2( |$)" "$work/$1.txt" || fail "$1 does not describe '$2'"
}
if [ -f "$work/tessalyctl.1.txt" ]; then
  for command in $(tessalyctl_commands "$ctl"); do
    subs=$(tessalyctl_subcommands "$ctl" "$command")
    if [ -z "$subs" ]; then
      heading tessalyctl.1 "$command"
    else
      for sub in $subs; do heading tessalyctl.1 "$command $sub"; done
    fi
  done
  # Every option a command's --help names (profile's through add and edit).
  for words in $(tessalyctl_commands "$ctl") "profile add" "profile edit"; do
    for option in $("$ctl" $words --help | grep -o -- '--[a-z-]*' | grep -vx -- --help | sort -u); do
      grep -q -- "$option" "$work/tessalyctl.1.txt" || fail "tessalyctl.1 does not describe $words $option"
    done
  done
  for section in 'EXIT STATUS' ENVIRONMENT; do
    grep -q "^$section" "$work/tessalyctl.1.txt" || fail "tessalyctl.1 has no $section section"
  done
fi
if [ -f "$work/tessaly-simcard.1.txt" ]; then
  for command in $("$simcard" --help | sed -n '/^Commands for a running card:/,/^[^ ]/{/^  [a-z]/{s/^  //;s/  .*//;s/ | / /g;p}}' |
    sed 's/ [^a-z ].*//;s/ on|off//'); do
    heading tessaly-simcard.1 "$command"
  done
  grep -q '^SCENARIO FORMAT' "$work/tessaly-simcard.1.txt" || fail "tessaly-simcard.1 has no SCENARIO FORMAT section"
fi
echo "manual pages: ok"

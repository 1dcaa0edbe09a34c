#!/usr/bin/env bash
# Sources the bash completion and calls its function as bash would on
# `tessalyctl <TAB>`: it offers every command tessalyctl lists, and the
# subcommands and values after them.
#   completion_test.sh COMPLETION_SCRIPT TESSALYCTL
set -uo pipefail
script=$1 ctl=$2
source "$(dirname "$0")/common.sh"
source "$script"
PATH=$(dirname "$ctl"):$PATH
export TESSALY_ROOT=$work

# offers WORD... : what <TAB> after the words offers (the last word is the
# one being completed), sorted, one per line.
offers() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _tessalyctl
  printf '%s\n' "${COMPREPLY[@]}" | sort
}

[ "$(complete -p tessalyctl 2>/dev/null)" = "complete -F _tessalyctl tessalyctl" ] ||
  fail "the script does not register _tessalyctl for tessalyctl"

commands=$(tessalyctl_commands "$ctl")
grep -qx status <<<"$commands" && grep -qx profile <<<"$commands" || fail "tessalyctl --help lists no commands"
expected=$( (echo "$commands" && echo --help && echo --version) | sort)
offered=$(offers tessalyctl "")
[ "$offered" = "$expected" ] || fail "tessalyctl <TAB> offers: $(echo $offered); expected: $(echo $expected)"
echo "tessalyctl <TAB>: $(echo $offered)"

[ "$(offers tessalyctl pro)" = profile ] || fail "tessalyctl pro<TAB> offers: $(offers tessalyctl pro)"

for command in $commands; do
  offered=$(offers tessalyctl "$command" "")
  for sub in $(tessalyctl_subcommands "$ctl" "$command"); do
    grep -qx -- "$sub" <<<"$offered" || fail "tessalyctl $command <TAB> misses $sub (offers: $(echo $offered))"
  done
done

# Values and options after a subcommand.
cases=(
  "certs list |my root"
  "profile add Home --auth |leap open shared wpa wpa-none wpa-psk wpa2 wpa2-psk"
  "profile add Home --encryption |aes none tkip wep"
  "profile add Home --eap |md5 peap tls ttls"
  "profile add Home --ps|--psk"
  "profile edit Home --power |cam psm"
  "profile edit Home --tx-power |10 100 25 50 75 auto lowest"
  "connect Cafe --sh|--shared"
  "connect Cafe --eap |md5 peap tls ttls"
  "advanced set tx-b|tx-burst="
  "radio |--help off on"
  "oid q|query"
  "status --|--help --json"
  "scan --|--fields --help --json"
  "scan --fields |authentication bssid channel encryption network-type security security-class signal ssid"
  "scan --fields ssid,si|ssid,signal"
  "profile list --f|--fields"
  "profile list --fields na|name"
  "profile show Home --|--json"
  "certs list root --|--fields --json"
  "certs list --fields issued-to,e|issued-to,expires"
  "advanced show --|--json"
)
for case in "${cases[@]}"; do
  read -ra words <<<"${case%%|*}"
  [[ ${case%%|*} == *" " ]] && words+=("")
  want=${case#*|}
  got=$(offers tessalyctl "${words[@]}")
  [ "$(echo $got)" = "$want" ] || fail "tessalyctl ${case%%|*}<TAB> offers '$(echo $got)', expected '$want'"
done
echo "completion: ok"

# bash completion for tessalyctl                          -*- shell-script -*-
# The commands come from `tessalyctl --help`, so a new command completes
# without a change here; the words after a command are listed below.

# The key and credential options (profile add, profile edit, connect): the
# value after one of them, else the options themselves. Returns 1 when PREV
# is not one of them.
_tessalyctl_key_option() {
  local prev=$1
  case $prev in
    --eap) words="peap tls ttls md5" ;;
    --psk | --wep-key | --tx-key | --leap-user | --leap-password | --identity | --password | --tunnel-identity | \
      --tunnel-password) words= ;;
    *) return 1 ;;
  esac
  return 0
}
_tessalyctl_key_options="--psk --wep-key --tx-key --leap-user --leap-password --eap --identity --password
                         --tunnel-identity --tunnel-password"

# The output options of a listing whose fields are FIELDS: after --fields the
# fields (after the last comma of a list being typed), else --json and
# --fields. Returns 1 when the word is neither.
_tessalyctl_output_option() {
  local prev=$1 fields=$2
  if [[ $prev == --fields ]]; then
    local field
    words=$fields
    if [[ $cur == *,* ]]; then
      words=
      for field in $fields; do words+="${cur%,*},$field "; done
    fi
    compopt -o nospace 2>/dev/null
    return 0
  fi
  [[ $cur == -* ]] || return 1
  words="--json --fields"
  return 0
}
_tessalyctl_scan_fields="ssid bssid signal channel encryption authentication network-type security-class security"

_tessalyctl() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local program=${COMP_WORDS[0]} words=
  COMPREPLY=()
  if ((COMP_CWORD == 1)); then
    words=$("$program" --help 2>/dev/null | awk '/^Commands:/ { on = 1; next } on && NF == 0 { exit } on { print $1 }')
    COMPREPLY=($(compgen -W "$words --help --version" -- "$cur"))
    return 0
  fi
  case ${COMP_WORDS[1]} in
    status)
      words="--json --help"
      ;;
    scan)
      _tessalyctl_output_option "$prev" "$_tessalyctl_scan_fields" || words="--json --fields"
      ((COMP_CWORD == 2)) && words+=" --help"
      ;;
    profile)
      if ((COMP_CWORD == 2)); then
        words="list show add edit delete activate --help"
      elif [[ ${COMP_WORDS[2]} == list ]]; then
        _tessalyctl_output_option "$prev" "name ssid channel authentication encryption network-type active" ||
          words="--json --fields"
      elif ((COMP_CWORD > 3)) && [[ ${COMP_WORDS[2]} == show ]]; then
        words="--json"
      elif ((COMP_CWORD == 3)) && [[ ${COMP_WORDS[2]} =~ ^(show|edit|delete|activate)$ ]]; then
        local IFS=$'\n'
        COMPREPLY=($(compgen -W "$("$program" profile list 2>/dev/null | cut -f1)" -- "$cur"))
        return 0
      elif ((COMP_CWORD > 3)) && [[ ${COMP_WORDS[2]} =~ ^(add|edit)$ ]]; then
        _tessalyctl_key_option "$prev" ||
          case $prev in
            --auth) words="open shared leap wpa wpa-psk wpa-none wpa2 wpa2-psk" ;;
            --encryption) words="none wep tkip aes" ;;
            --client-cert) words="off" ;;
            --server-cert) words="any off" ;;
            --name-rule) words="exact domain" ;;
            --intermediate | --cam-on-ac) words="on off" ;;
            --power) words="cam psm" ;;
            --preamble) words="auto long" ;;
            --tx-power) words="auto 100 75 50 25 10 lowest" ;;
            --rts | --frag) words="off" ;;
            --ssid | --channel | --server-name) return 0 ;;
            *) words="--ssid --adhoc --infrastructure --channel --auth --encryption $_tessalyctl_key_options
                      --client-cert --server-cert --server-name --name-rule --intermediate --power --cam-on-ac
                      --preamble --tx-power --rts --frag" ;;
          esac
      fi
      ;;
    connect)
      # The network's SSID or BSSID is typed; a scan to offer them takes seconds.
      if ((COMP_CWORD == 2)); then
        words="--help"
      else
        _tessalyctl_key_option "$prev" ||
          case $prev in
            --ssid) return 0 ;;
            *) words="--ssid --shared $_tessalyctl_key_options" ;;
          esac
      fi
      ;;
    advanced)
      if ((COMP_CWORD == 2)); then
        words="show set --help"
      elif [[ ${COMP_WORDS[2]} == show ]]; then
        words="--json"
      elif [[ ${COMP_WORDS[2]} == set ]]; then
        words="wireless-mode= adhoc-mode= bg-protection= tx-rate= tx-burst= fast-roaming= roam-dbm= ccx= cckm=
               radio-measurements= non-serving-measurements= limit= qos= region="
        compopt -o nospace 2>/dev/null
      fi
      ;;
    radio)
      ((COMP_CWORD == 2)) && words="on off --help"
      ;;
    manager)
      ((COMP_CWORD == 2)) && words="show use-tessaly use-system --help"
      ;;
    certs)
      if ((COMP_CWORD == 2)); then
        words="list --help"
      elif ! _tessalyctl_output_option "$prev" "thumbprint issued-to issued-by expires friendly-name"; then
        ((COMP_CWORD == 3)) && words="my root"
      fi
      ;;
    oid)
      ((COMP_CWORD == 2)) && words="query set --help"
      [[ ${COMP_WORDS[2]} == set && $prev != --tries ]] && ((COMP_CWORD > 4)) && words="--tries"
      ;;
    decode-bss)
      if ((COMP_CWORD == 2)); then
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -f -- "$cur"))
        return 0
      fi
      _tessalyctl_output_option "$prev" "$_tessalyctl_scan_fields" || words="--json --fields"
      ;;
    *)
      ((COMP_CWORD == 2)) && words="--help"
      ;;
  esac
  COMPREPLY=($(compgen -W "$words" -- "$cur"))
}
complete -F _tessalyctl tessalyctl

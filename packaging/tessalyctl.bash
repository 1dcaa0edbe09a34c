# bash completion for tessalyctl                          -*- shell-script -*-
# The commands come from `tessalyctl --help`, so a new command completes
# without a change here; the words after a command are listed below.

_tessalyctl() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local program=${COMP_WORDS[0]} words=
  COMPREPLY=()
  if ((COMP_CWORD == 1)); then
    words=$("$program" --help 2>/dev/null | awk '/^Commands:/ { on = 1; next } on && NF == 0 { exit } on { print $1 }')
    COMPREPLY=($(compgen -W "$words --help" -- "$cur"))
    return 0
  fi
  case ${COMP_WORDS[1]} in
    profile)
      if ((COMP_CWORD == 2)); then
        words="list show add delete activate --help"
      elif ((COMP_CWORD == 3)) && [[ ${COMP_WORDS[2]} =~ ^(show|delete|activate)$ ]]; then
        local IFS=$'\n'
        COMPREPLY=($(compgen -W "$("$program" profile list 2>/dev/null | cut -f1)" -- "$cur"))
        return 0
      elif ((COMP_CWORD > 3)) && [[ ${COMP_WORDS[2]} == add ]]; then
        case $prev in
          --auth) words="open shared leap wpa wpa-psk wpa-none wpa2 wpa2-psk" ;;
          --encryption) words="none wep tkip aes" ;;
          --eap) words="peap tls ttls md5" ;;
          --ssid | --channel | --psk | --wep-key | --tx-key | --leap-user | --leap-password | --identity | \
            --password | --tunnel-identity | --tunnel-password) return 0 ;;
          *) words="--ssid --adhoc --channel --auth --encryption --psk --wep-key --tx-key --leap-user
                    --leap-password --eap --identity --password --tunnel-identity --tunnel-password" ;;
        esac
      fi
      ;;
    certs)
      ((COMP_CWORD == 2)) && words="list --help"
      ((COMP_CWORD == 3)) && words="my root"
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
      ;;
    *)
      ((COMP_CWORD == 2)) && words="--help"
      ;;
  esac
  COMPREPLY=($(compgen -W "$words" -- "$cur"))
}
complete -F _tessalyctl tessalyctl

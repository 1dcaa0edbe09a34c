#!/bin/bash
# Runs inside the test machine (bench/vm_timing.sh boots it): times
# tessalyctl with tessaly-wifid against wpa_cli with a plain
# `wpa_supplicant -D nl80211` (the one the bridge starts) on the same radio
# and the same access point (OfficeWPA2), one side after the other in each
# round, and prints the table on lines "VMTIMING ..." (each round's figures
# on lines "VMTIMING-ROUND ..."). Speed is never checked here: the VMCHECK
# lines state correctness facts only. Settings come from $BUILD/vm-timing.env
# (ROUNDS, IDLE, RECOVERY_ROUNDS), written by the host script.
# needs: wpa_cli pgrep
BUILD=$1
SRC=$(cd "$(dirname "$0")/.." && pwd)
CTL="$BUILD/src/cli/tessalyctl"
WIFID="$BUILD/drivers/wifi/tessaly-wifid"
# What a command that reads the registry costs at least (bench's registry_read_floor).
FLOOR="$BUILD/bench/registry_read_floor"
export TESSALY_ROOT=/tmp/troot
WORK=/tmp/vmt
PLAIN_CTRL=$WORK/wpa
mkdir -p "$TESSALY_ROOT" "$WORK/bin"
T0=$SECONDS

ROUNDS=2
IDLE=15
RECOVERY_ROUNDS=1
[ -r "$BUILD/vm-timing.env" ] && . "$BUILD/vm-timing.env"
for setting in ROUNDS IDLE RECOVERY_ROUNDS; do
  [[ ${!setting} =~ ^[0-9]+$ ]] && [ "${!setting}" -ge 1 ] || { echo "bad $setting '${!setting}', using 1"; printf -v "$setting" 1; }
done
echo "timing: $ROUNDS rounds, idle $IDLE s, $RECOVERY_ROUNDS recovery rounds"

phase() { echo "--- $1 (at $((SECONDS - T0)) s)"; }
check() {
  local name=$1; shift
  if "$@"; then echo "VMCHECK $name PASS"; else echo "VMCHECK $name FAIL"; fi
}
# Figures read the clock in the shell itself (${EPOCHREALTIME/./}, µs): a
# subshell would add a fork to each. now_us prints it.
now_us() { echo "${EPOCHREALTIME/./}"; }

# Each figure's values in ms (or ticks), one per successful round.
declare -A VALUES=() TRIES=()
record() {  # record FIGURE VALUE|"" : an empty value is a failed round
  TRIES[$1]=$(( ${TRIES[$1]:-0} + 1 ))
  [ -n "$2" ] && VALUES[$1]="${VALUES[$1]:-} $2"
  echo "VMTIMING-ROUND $1 ${2:-failed}"
}
median() {
  printf '%s\n' $1 | sort -n | awk '{ v[NR] = $1 } END {
    if (NR == 0) print ""; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# --- the access points -------------------------------------------------------
source "$SRC/tests/vm/vm_setup.sh"
vm_prepare_access_points
check hostapd-starts start_hostapd
ip netns exec ap ip addr add 192.168.77.1/24 dev wlan0

# A wpa_supplicant that, when VMT_SUPPLICANT_LOG names a file, logs every
# control command there: the bridge finds it first on its PATH.
cat >"$WORK/bin/wpa_supplicant" <<'EOF'
#!/bin/sh
[ -n "$VMT_SUPPLICANT_LOG" ] && exec /usr/sbin/wpa_supplicant -ddd -t -f "$VMT_SUPPLICANT_LOG" "$@"
exec /usr/sbin/wpa_supplicant "$@"
EOF
# wpa_cli's action script: when the link came and went, with the time.
cat >"$WORK/bin/wpa-event" <<'EOF'
#!/bin/bash
echo "$2 ${EPOCHREALTIME/./}" >>/tmp/vmt/events
EOF
chmod +x "$WORK/bin/wpa_supplicant" "$WORK/bin/wpa-event"

# --- Tessaly's side ------------------------------------------------------------
WIFID_PID=
bridge_supplicant() { pgrep -P "$WIFID_PID" -x wpa_supplicant; }
# A fresh bridge with a fresh supplicant of its own; $1: the supplicant's debug log.
start_bridge() {
  : >"$WORK/wifid.out"
  PATH=$WORK/bin:$PATH VMT_SUPPLICANT_LOG=${1:-} "$WIFID" --interface wlan1 >"$WORK/wifid.out" 2>>"$WORK/wifid.err" &
  WIFID_PID=$!
  local i
  for ((i = 0; i < 100; i++)); do
    grep -q '^device ' "$WORK/wifid.out" &&
      wpa_cli -p "$TESSALY_ROOT/run/wpa-wlan1" -i wlan1 ping 2>/dev/null | grep -q PONG && break
    sleep 0.1
  done
  sleep 1  # both sides settle alike before anything is timed
}
stop_bridge() {
  [ -n "$WIFID_PID" ] || return 0
  kill "$WIFID_PID"; wait "$WIFID_PID"
  WIFID_PID=
  gone wpa_supplicant
}
gone() {  # waits up to 10 s for no process named $1, then ends what is left
  local i
  for ((i = 0; i < 100; i++)); do pgrep -x "$1" >/dev/null || return 0; sleep 0.1; done
  echo "$1 still running: ended"; kill -9 $(pgrep -x "$1") 2>/dev/null
}
ctl_status() { "$CTL" status 2>/dev/null | sed -n 's/^status: //p'; }
# Waits up to $2 s until `tessalyctl status` says $1 (with "!" before it:
# says anything else). REACHED_US: when it did, taken as the middle between
# the answers before and after, so a query's own time biases no figure.
wait_ctl() {
  local want=$1 limit=$2 start=$SECONDS state before=${EPOCHREALTIME/./}
  while ((SECONDS - start < limit)); do
    state=$(ctl_status)
    if { [ "${want#!}" != "$want" ] && [ "$state" != "${want#!}" ]; } || [ "$state" = "$want" ]; then
      REACHED_US=$(( (before + ${EPOCHREALTIME/./}) / 2 ))
      return 0
    fi
    before=${EPOCHREALTIME/./}
    sleep 0.1
  done
  echo "tessalyctl status after ${limit}s: $state"
  return 1
}
# Times one `tessalyctl connect` to OfficeWPA2 as figure $1; true when it joined.
ctl_connect() {
  local start end; start=${EPOCHREALTIME/./}
  if "$CTL" connect OfficeWPA2 --psk tessaly-office >"$WORK/connect.out" 2>&1; then
    end=${EPOCHREALTIME/./}
    [ "$(ctl_status)" = Connected ] && { record "$1" $(( (end - start) / 1000 )); return 0; }
  fi
  record "$1" ""
  sed 's/^/connect| /' "$WORK/connect.out"
  return 1
}
ctl_scan() {
  local start; start=${EPOCHREALTIME/./}
  if "$CTL" scan >"$WORK/scan.out" 2>&1 && grep -q '^OfficeWPA2' "$WORK/scan.out"; then
    record "$1" $(( (${EPOCHREALTIME/./} - start) / 1000 ))
    return 0
  fi
  record "$1" ""
  sed 's/^/scan| /' "$WORK/scan.out"
  return 1
}
ctl_disconnect() { "$CTL" oid set 0x0D010115 - >/dev/null && wait_ctl '!Connected' 10; }

# --- the standard tools' side ----------------------------------------------------
wcli() { wpa_cli -p "$PLAIN_CTRL" -i wlan1 "$@"; }
# A plain supplicant with wpa_cli reporting its link events; $1: a
# configuration file (networks it joins at start), $2: its debug log.
start_plain() {
  mkdir -p "$PLAIN_CTRL"
  local config=() i
  [ -n "${1:-}" ] && config=(-c "$1")
  VMT_SUPPLICANT_LOG=${2:-} "$WORK/bin/wpa_supplicant" -B -P "$WORK/plain.pid" -i wlan1 -D nl80211 -C "$PLAIN_CTRL" \
    "${config[@]}"
  for ((i = 0; i < 100; i++)); do wcli ping 2>/dev/null | grep -q PONG && break; sleep 0.1; done
  watch_plain
}
watch_plain() {
  wpa_cli -p "$PLAIN_CTRL" -i wlan1 -a "$WORK/bin/wpa-event" -B -P "$WORK/wpa_cli.pid"
}
unwatch_plain() {
  [ -s "$WORK/wpa_cli.pid" ] && kill "$(cat "$WORK/wpa_cli.pid")" 2>/dev/null
  rm -f "$WORK/wpa_cli.pid"
}
kill_plain() {  # $1: the signal
  unwatch_plain
  [ -s "$WORK/plain.pid" ] && kill "$1" "$(cat "$WORK/plain.pid")" 2>/dev/null
  gone wpa_supplicant
  rm -f "$WORK/plain.pid"
}
stop_plain() { kill_plain -TERM; }
# Waits up to $3 s for wpa_cli's event $1 (CONNECTED or DISCONNECTED) after
# time $2 (µs); prints the event's time. Asks `wpa_cli status` as well every
# half second, should the event have come before wpa_cli attached.
wait_event() {
  local event=$1 after=$2 limit=$3 start=$SECONDS i=0 at
  while ((SECONDS - start < limit)); do
    at=$(awk -v e="$event" -v t="$after" '$1 == e && $2 >= t { print $2; exit }' "$WORK/events" 2>/dev/null)
    [ -n "$at" ] && { echo "$at"; return 0; }
    if ((++i % 10 == 0)); then
      local completed=no
      wcli status 2>/dev/null | grep -q '^wpa_state=COMPLETED' && completed=yes
      if { [ "$event" = CONNECTED ] && [ $completed = yes ]; } || { [ "$event" = DISCONNECTED ] && [ $completed = no ]; }; then
        now_us; return 0
      fi
    fi
    sleep 0.05
  done
  return 1
}
# Times add_network, set_network, select_network → COMPLETED as figure $1.
wpa_connect() {
  local start id at
  start=${EPOCHREALTIME/./}
  id=$(wcli add_network | tail -n 1)
  wcli set_network "$id" ssid '"OfficeWPA2"' >/dev/null && wcli set_network "$id" psk '"tessaly-office"' >/dev/null &&
    wcli select_network "$id" >/dev/null
  if at=$(wait_event CONNECTED "$start" 30); then record "$1" $(( (at - start) / 1000 )); return 0; fi
  record "$1" ""
  wcli status
  return 1
}
wpa_scan() {
  local start; start=${EPOCHREALTIME/./}
  wcli scan >/dev/null
  local begun=$SECONDS
  while ((SECONDS - begun < 20)); do
    if wcli scan_results | grep -q 'OfficeWPA2$'; then record "$1" $(( (${EPOCHREALTIME/./} - start) / 1000 )); return 0; fi
    sleep 0.1
  done
  record "$1" ""
  return 1
}
wpa_disconnect() {
  local start; start=${EPOCHREALTIME/./}
  wcli disconnect >/dev/null && wcli remove_network all >/dev/null && wait_event DISCONNECTED "$start" 10 >/dev/null
}
# Seconds since the list was last filled must pass 5 (wpa_supplicant's
# scan_res_valid_for_connect, tessalyctl's fresh list) for a "filled" connect;
# the wait is spent timing status queries.
AGE=6
time_status() {  # time_status FIGURE COMMAND...: one whole-process query
  local figure=$1 start; shift
  start=${EPOCHREALTIME/./}
  if "$@" >/dev/null 2>&1; then record "$figure" $(( (${EPOCHREALTIME/./} - start) / 1000 )); else record "$figure" ""; fi
}
statuses_for() {  # statuses_for SECONDS FIGURE COMMAND...: queries one after another for that long
  local end=$(( ${EPOCHREALTIME/./} + $1 * 1000000 )); shift
  while (( ${EPOCHREALTIME/./} < end )); do time_status "$@"; done
}

# --- rounds: cold scan, fresh list, filled list, status; then cold connect --------
for ((round = 1; round <= ROUNDS; round++)); do
  phase "round $round"
  start_bridge
  ctl_scan scan-cold
  [ $round = 1 ] && check timing-first-cold-scan-lists-officewpa2 grep -q '^OfficeWPA2' "$WORK/scan.out"
  ctl_connect connect-fresh
  time_status status "$CTL" status
  ctl_disconnect
  statuses_for $AGE status "$CTL" status
  # The floor beside it: only opening the registry and reading from it.
  [ -x "$FLOOR" ] && [ -f "$TESSALY_ROOT/registry.db" ] && statuses_for 2 registry-floor "$FLOOR" "$TESSALY_ROOT/registry.db"
  ctl_connect connect-filled
  stop_bridge
  phase "round $round, cold connect"
  start_bridge
  if ctl_connect connect-cold; then cold_ok=true; else cold_ok=false; fi
  [ $round = 1 ] && check timing-first-connect-on-a-cold-radio-succeeds $cold_ok
  stop_bridge

  phase "round $round, the standard tools"
  start_plain
  wpa_scan wpa-scan-cold
  wpa_connect wpa-connect-fresh
  time_status wpa-status wcli status
  wpa_disconnect
  statuses_for $AGE wpa-status wcli status
  wpa_connect wpa-connect-filled
  stop_plain
  start_plain
  wpa_connect wpa-connect-cold
  stop_plain
done
cold=${TRIES[connect-cold]:-0} cold_joined=$(echo ${VALUES[connect-cold]:-} | wc -w)
echo "cold connects joined: $cold_joined of $cold"
check timing-every-cold-connect-succeeds [ "$cold_joined" = "$cold" ]

# --- idle connected, nobody asking; then recovery ----------------------------------------
# Each side joins once, idles, then loses its supplicant and its access point
# in turn. Both supplicants log at -ddd throughout (the commands are counted
# from it), so the logging costs both sides alike.
ticks_of() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# Control commands the supplicant logged after line $2 of log $1.
commands_in() { tail -n +"$(($2 + 1))" "$1" | grep -cE "RX ctrl_iface|Control interface command"; }
lines_of() { wc -l <"$1"; }
SETTLE=3
restart_ap() {  # stops hostapd, waits for the link to go (the command in the arguments), starts it; prints the start time
  kill "$(cat /run/hostapd.pid)"
  while [ -e /run/hostapd.pid ] && kill -0 "$(cat /run/hostapd.pid)" 2>/dev/null; do sleep 0.1; done
  "$@" >/dev/null || return 1
  local start; start=${EPOCHREALTIME/./}
  start_hostapd >/dev/null || return 1
  echo "$start"
}

phase "idle and recovery, Tessaly"
start_bridge "$WORK/bridge-supplicant.log"
"$CTL" profile add office --ssid OfficeWPA2 --auth wpa2-psk --encryption aes --psk tessaly-office >/dev/null &&
  "$CTL" profile activate office >/dev/null
check timing-idle-bridge-connected wait_ctl Connected 30
sleep $SETTLE
supplicant=$(bridge_supplicant)
b0=$(ticks_of "$WIFID_PID") s0=$(ticks_of "$supplicant") l0=$(lines_of "$WORK/bridge-supplicant.log")
sleep "$IDLE"
b1=$(ticks_of "$WIFID_PID") s1=$(ticks_of "$supplicant") commands=$(commands_in "$WORK/bridge-supplicant.log" "$l0")
record idle-ticks $((b1 - b0 + s1 - s0))
echo "idle: bridge $((b1 - b0)) ticks, its supplicant $((s1 - s0)) ticks, $commands commands to it in $IDLE s"
killed_ok=true ap_ok=true
for ((round = 1; round <= RECOVERY_ROUNDS; round++)); do
  start=${EPOCHREALTIME/./}
  kill -9 "$(bridge_supplicant)"
  if wait_ctl '!Connected' 5 >/dev/null && wait_ctl Connected 30; then
    record recover-killed $(( (REACHED_US - start) / 1000 ))
  else
    record recover-killed ""; killed_ok=false
  fi
  if start=$(restart_ap wait_ctl '!Connected' 10) && wait_ctl Connected 30; then
    record recover-ap $(( (REACHED_US - start) / 1000 ))
  else
    record recover-ap ""; ap_ok=false
  fi
done
check timing-supplicant-killed-link-returns $killed_ok
check timing-ap-restarted-link-returns $ap_ok
stop_bridge

phase "idle and recovery, the standard tools"
printf 'network={\n\tssid="OfficeWPA2"\n\tpsk="tessaly-office"\n}\n' >"$WORK/plain.conf"
start=${EPOCHREALTIME/./}
start_plain "$WORK/plain.conf" "$WORK/plain-supplicant.log"
wait_event CONNECTED "$start" 30 >/dev/null
unwatch_plain  # wpa_cli's action mode pings every few seconds: nobody asks now
sleep $SETTLE
p=$(cat "$WORK/plain.pid")
p0=$(ticks_of "$p") pl0=$(lines_of "$WORK/plain-supplicant.log")
sleep "$IDLE"
p1=$(ticks_of "$p") plain_commands=$(commands_in "$WORK/plain-supplicant.log" "$pl0")
record wpa-idle-ticks $((p1 - p0))
echo "idle: plain supplicant $((p1 - p0)) ticks, $plain_commands commands to it in $IDLE s"
watch_plain
for ((round = 1; round <= RECOVERY_ROUNDS; round++)); do
  start=${EPOCHREALTIME/./}
  kill_plain -KILL
  start_plain "$WORK/plain.conf" "$WORK/plain-supplicant.log"  # restarted at once, as a service manager would
  if at=$(wait_event CONNECTED "$start" 30); then record wpa-recover-killed $(( (at - start) / 1000 )); else record wpa-recover-killed ""; fi
  if start=$(restart_ap wait_event DISCONNECTED "$(now_us)" 10) && at=$(wait_event CONNECTED "$start" 30); then
    record wpa-recover-ap $(( (at - start) / 1000 ))
  else
    record wpa-recover-ap ""
  fi
done
stop_plain

# --- the table ----------------------------------------------------------------------
phase table
# cell FIGURE UNIT: the median as text, with the successful rounds when some failed.
cell() {
  local m; m=$(median "${VALUES[$1]:-}")
  local ok; ok=$(echo ${VALUES[$1]:-} | wc -w)
  local note=""
  [ "$ok" != "${TRIES[$1]:-0}" ] && note=" ($ok of ${TRIES[$1]:-0} rounds)"
  [ -z "$m" ] && { echo "failed$note"; return; }
  case $2 in
    s) awk -v v="$m" -v n="$note" 'BEGIN { printf "%.2f s%s", v / 1000, n }' ;;
    ms) awk -v v="$m" -v n="$note" 'BEGIN { printf "%.0f ms%s", v, n }' ;;
  esac
}
ratio() {
  local a b; a=$(median "${VALUES[$1]:-}") b=$(median "${VALUES[$2]:-}")
  awk -v a="$a" -v b="$b" 'BEGIN { if (a == "" || b == "" || b == 0) print "-"; else printf "%.2f", a / b }'
}
row() { echo "VMTIMING | $1 | $2 | $3 | $4 |"; }
hz=$(getconf CLK_TCK)
cpu() { awk -v t="$1" -v hz="$hz" -v s="$IDLE" 'BEGIN { printf "%d ticks, %.3f %% of a CPU", t, 100 * t / hz / s }'; }
echo "VMTIMING medians of $ROUNDS rounds (recovery $RECOVERY_ROUNDS), idle $IDLE s, clock tick 1/$hz s"
row figure Tessaly "standard tool" ratio
row --- --- --- ---
row "connect to OfficeWPA2, cold (both must scan)" "$(cell connect-cold s)" \
  "\`wpa_cli\` add/set/select → COMPLETED $(cell wpa-connect-cold s)" "$(ratio connect-cold wpa-connect-cold)"
row "connect, filled list (last scan over 5 s old)" "$(cell connect-filled s)" "$(cell wpa-connect-filled s)" \
  "$(ratio connect-filled wpa-connect-filled)"
row "connect, fresh list (last scan under 5 s old)" "$(cell connect-fresh s)" "$(cell wpa-connect-fresh s)" \
  "$(ratio connect-fresh wpa-connect-fresh)"
row "scan to the full list, cold" "$(cell scan-cold s)" "\`wpa_cli scan\` + \`scan_results\` $(cell wpa-scan-cold s)" \
  "$(ratio scan-cold wpa-scan-cold)"
row "a status query (whole process)" "$(cell status ms)" "\`wpa_cli status\` $(cell wpa-status ms)" "$(ratio status wpa-status)"
row "floor: a program that only opens the registry and reads one count" "$(cell registry-floor ms)" \
  "\`wpa_cli status\` $(cell wpa-status ms)" "$(ratio registry-floor wpa-status)"
t=$(median "${VALUES[idle-ticks]:-}") w=$(median "${VALUES[wpa-idle-ticks]:-}")
row "idle $IDLE s, connected, nobody asking: CPU" "bridge + its supplicant $(cpu "$t")" "plain supplicant $(cpu "$w")" \
  "$(awk -v a="$t" -v b="$w" 'BEGIN { if (b == 0) printf "%d ticks vs 0", a; else printf "%.1f", a / b }')"
row "idle $IDLE s: control commands to the supplicant" "$commands" "$plain_commands" "-"
row "supplicant killed → Connected again" "$(cell recover-killed s)" "a restarted plain supplicant $(cell wpa-recover-killed s)" \
  "$(ratio recover-killed wpa-recover-killed)"
row "access point restarted → Connected again" "$(cell recover-ap s)" "$(cell wpa-recover-ap s)" \
  "$(ratio recover-ap wpa-recover-ap)"

echo "--- wifid stderr"; tail -n 20 "$WORK/wifid.err"
echo "inside: $((SECONDS - T0)) s"

#!/usr/bin/env bash
# Idle footprint of the tray utility beside the standard tray tool:
#   `Tessaly -S` on the simulated card, against `wpa_gui -t` on
#   `wpa_supplicant -D wired` over a veth pair in a private network namespace,
#   both under one Xvfb with trayer as the tray host, both left alone.
# CPU is the time on a processor of all the process's threads
# (/proc/PID/task/*/schedstat) over the window, in ms per minute; memory is
# VmRSS (/proc/PID/status) and PSS (/proc/PID/smaps_rollup) at its end.
# Wake-ups are the threads' voluntary context switches over the window: the
# two tools wake at different rhythms (the tray's poll is every 2 s), so the
# CPU per wake-up says how much each wake costs. Prints the figures and the
# ratios. Beside them runs the floor of the tray's rhythm (bench's
# tray_rhythm_floor: a tray icon and a 2 s timer doing nothing), which shows
# what waking every 2 s costs before any work. Not a test.
#
#   bench/idle_footprint.sh [BUILD_DIR] [SECONDS]
#
# Needs root (the network namespace), xvfb-run, trayer, iproute2,
# wpa_supplicant and wpa_gui (Debian: xvfb xauth trayer iproute2
# wpasupplicant wpagui); says what is missing and skips otherwise.
set -euo pipefail
TOP=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$TOP/build}
WINDOW=${2:-60}
SETTLE=${SETTLE:-5}

missing=()
for tool in xvfb-run trayer ip wpa_supplicant wpa_gui; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
[ "$(id -u)" = 0 ] || missing+=("root")
for program in "$BUILD/sim/card/tessaly-simcard" "$BUILD/src/cli/tessalyctl" "$BUILD/src/shell/ui/Tessaly" \
  "$BUILD/bench/tray_rhythm_floor"; do
  [ -x "$program" ] || missing+=("$program")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "idle_footprint: skipped, missing: ${missing[*]}"
  exit 0
fi

if [ -z "${TESSALY_IDLE_INNER:-}" ]; then
  exec env TESSALY_IDLE_INNER=1 xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$BUILD" "$WINDOW"
fi

work=$(mktemp -d)
netns="tessaly-idle-$$"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  ip netns del "$netns" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

trayer --edge top --align right --widthtype pixel --width 200 --height 24 >/dev/null 2>&1 &
pids+=($!)
sleep 1

# The standard side: a wired supplicant on one end of a veth pair, out of
# sight of the machine's own interfaces.
ip netns add "$netns"
ip -n "$netns" link add veth0 type veth peer name veth1
ip -n "$netns" link set veth0 up
ip -n "$netns" link set veth1 up
mkdir -p "$work/wpa"
printf 'ctrl_interface=%s\nap_scan=0\nnetwork={\n  key_mgmt=NONE\n}\n' "$work/wpa" >"$work/wired.conf"
ip netns exec "$netns" wpa_supplicant -D wired -i veth0 -c "$work/wired.conf" >"$work/supplicant.log" 2>&1 &
pids+=($!)
supplicant=$!
for _ in $(seq 1 50); do [ -S "$work/wpa/veth0" ] && break; sleep 0.1; done
wpa_gui -t -p "$work/wpa" -i veth0 >/dev/null 2>&1 &
pids+=($!)
gui=$!

# Our side: the simulated card, a profile in force, the tray with its sheet closed.
export TESSALY_ROOT="$work/root"
mkdir -p "$TESSALY_ROOT"
"$BUILD/sim/card/tessaly-simcard" >"$work/card.out" 2>&1 &
pids+=($!)
card=$!
until grep -q '^device ' "$work/card.out"; do sleep 0.05; done
"$BUILD/src/cli/tessalyctl" profile add Lobby --ssid Lobby >/dev/null
"$BUILD/src/cli/tessalyctl" profile activate Lobby >/dev/null
"$BUILD/src/shell/ui/Tessaly" -S >/dev/null 2>&1 &
pids+=($!)
tessaly=$!
"$BUILD/bench/tray_rhythm_floor" >/dev/null 2>&1 &
pids+=($!)
floor=$!

sleep "$SETTLE"
for p in $gui $tessaly $floor; do kill -0 "$p" 2>/dev/null || { echo "idle_footprint: a tray program ended early"; exit 1; }; done

# Nanoseconds on a processor, all threads.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%.0f", s}'; }
# Times the threads gave up the processor to wait, all threads.
wakes() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ {s += $2} END {print s + 0}'; }
now_ns() { date +%s%N; }
declare -A before woken
for p in $gui $tessaly $floor $supplicant $card; do before[$p]=$(cpu_ns "$p"); woken[$p]=$(wakes "$p"); done
t0=$(now_ns)
sleep "$WINDOW"
t1=$(now_ns)
per_minute() { awk -v d="$(($(cpu_ns "$1") - before[$1]))" -v w="$((t1 - t0))" 'BEGIN {printf "%.2f", d / 1e6 * 60e9 / w}'; }
wakes_per_minute() { awk -v n="$(($(wakes "$1") - woken[$1]))" -v w="$((t1 - t0))" 'BEGIN {printf "%.1f", n * 60e9 / w}'; }
# Microseconds of CPU per wake-up.
per_wake() {
  awk -v d="$(($(cpu_ns "$1") - before[$1]))" -v n="$(($(wakes "$1") - woken[$1]))" \
    'BEGIN {if (n > 0) printf "%.0f", d / 1e3 / n; else print "n/a"}'
}
rss_kb() { awk '/^VmRSS/ {print $2}' /proc/"$1"/status; }
pss_kb() { awk '/^Pss:/ {print $2}' /proc/"$1"/smaps_rollup; }

floor_cpu=$(per_minute "$floor") floor_wakes=$(wakes_per_minute "$floor")
# Gone before memory is read: it maps the same Qt libraries as the tray,
# whose share of them (PSS) would otherwise look smaller.
kill "$floor"
wait "$floor" 2>/dev/null || true
ours_cpu=$(per_minute "$tessaly")
theirs_cpu=$(per_minute "$gui")
ours_wakes=$(wakes_per_minute "$tessaly"); theirs_wakes=$(wakes_per_minute "$gui")
ours_per_wake=$(per_wake "$tessaly"); theirs_per_wake=$(per_wake "$gui")
ours_rss=$(rss_kb "$tessaly"); theirs_rss=$(rss_kb "$gui")
ours_pss=$(pss_kb "$tessaly"); theirs_pss=$(pss_kb "$gui")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "n/a"}'; }

echo "idle ${WINDOW} s under Xvfb with trayer, nobody asking:"
printf '  %-34s %8s ms CPU/min  VmRSS %6s kB  PSS %6s kB\n' "Tessaly -S (simulated card)" "$ours_cpu" "$ours_rss" "$ours_pss"
printf '  %-34s %8s ms CPU/min  VmRSS %6s kB  PSS %6s kB\n' "wpa_gui -t (wpa_supplicant -D wired)" "$theirs_cpu" "$theirs_rss" "$theirs_pss"
printf '  %-34s %8s wake-ups/min, %s µs CPU each\n' "Tessaly -S" "$ours_wakes" "$ours_per_wake"
printf '  %-34s %8s wake-ups/min, %s µs CPU each\n' "wpa_gui -t" "$theirs_wakes" "$theirs_per_wake"
echo "  ratio Tessaly / wpa_gui: CPU $(ratio "$ours_cpu" "$theirs_cpu"), VmRSS $(ratio "$ours_rss" "$theirs_rss"), PSS $(ratio "$ours_pss" "$theirs_pss"), wake-ups $(ratio "$ours_wakes" "$theirs_wakes"), CPU per wake-up $(ratio "$ours_per_wake" "$theirs_per_wake")"
printf '  %-34s %8s ms CPU/min, %s wake-ups/min (floor: %s of wpa_gui)\n' "a tray icon and a 2 s timer alone" \
  "$floor_cpu" "$floor_wakes" "$(ratio "$floor_cpu" "$theirs_cpu")"
echo "  beside them: tessaly-simcard $(per_minute "$card") ms CPU/min, wpa_supplicant $(per_minute "$supplicant") ms CPU/min"

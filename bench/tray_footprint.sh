#!/usr/bin/env bash
# Measures the windowed utility against the simulated card, as a user runs it:
#   - start-up to tray icon (ms), median of several starts;
#   - with the sheet closed and the card connected: average CPU over a window
#     (percent of one core) and resident memory (VmRSS, VmHWM).
# Runs under xvfb-run with trayer as tray host. Not a test: it prints figures.
#
#   bench/tray_footprint.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
TOP=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$TOP/build}
WINDOW=${2:-60}
STARTS=${STARTS:-7}

if [ -z "${TESSALY_FOOTPRINT_INNER:-}" ]; then
  exec env TESSALY_FOOTPRINT_INNER=1 xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$BUILD" "$WINDOW"
fi

SIMCARD=$BUILD/sim/card/tessaly-simcard
CTL=$BUILD/src/cli/tessalyctl
UTILITY=$BUILD/src/shell/ui/Tessaly
export TESSALY_ROOT=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null; rm -rf "$TESSALY_ROOT"; }
trap cleanup EXIT

trayer --edge top --align right --widthtype pixel --width 200 --height 24 >/dev/null 2>&1 &
pids+=($!)
out=$(mktemp)
"$SIMCARD" >"$out" 2>&1 &
pids+=($!)
until grep -q '^device ' "$out"; do sleep 0.05; done
"$CTL" profile add Lobby --ssid Lobby >/dev/null
"$CTL" profile activate Lobby >/dev/null
sleep 1

now_ms() { date +%s%3N; }
starts=()
for _ in $(seq 1 "$STARTS"); do
  log=$(mktemp)
  begin=$(now_ms)
  TESSALY_REPORT_TRAY_TIME=1 "$UTILITY" -S >"$log" 2>&1 &
  pid=$!
  until grep -q '^tray-icon-epoch-ms ' "$log"; do
    kill -0 "$pid" 2>/dev/null || { echo "Tessaly ended early:"; cat "$log"; exit 1; }
    sleep 0.01
  done
  shown=$(awk '/^tray-icon-epoch-ms/ {print $2}' "$log")
  starts+=($((shown - begin)))
  kill "$pid"; wait "$pid" 2>/dev/null || true
  rm -f "$log"
done
median=$(printf '%s\n' "${starts[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
echo "start-up to tray icon: median ${median} ms over ${STARTS} starts (${starts[*]})"

# Steady state: sheet closed (-S), card connected.
"$UTILITY" -S >/dev/null 2>&1 &
pid=$!
pids+=($pid)
sleep 5
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
t0=$(ticks); w0=$(now_ms)
sleep "$WINDOW"
t1=$(ticks); w1=$(now_ms)
cpu=$(awk -v t="$((t1 - t0))" -v hz="$hz" -v ms="$((w1 - w0))" 'BEGIN {printf "%.3f", 100 * (t / hz) / (ms / 1000)}')
rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status")
echo "idle with the card connected, sheet closed: ${cpu} % of one core over ${WINDOW} s"
echo "resident memory: VmRSS $((rss / 1024)) MB (${rss} kB), peak VmHWM $((hwm / 1024)) MB"
"$CTL" status | head -n 2

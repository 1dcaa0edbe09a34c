#!/usr/bin/env bash
# The real-card path against the standard tools, in the virtual machine of
# the VM tests (tests/vm/run_vm_test.sh: qemu with mac80211_hwsim, hostapd
# with the default world's access points): tessalyctl with tessaly-wifid
# against wpa_cli with a plain `wpa_supplicant -D nl80211`, on the same radio
# and access point (OfficeWPA2), medians of ROUNDS rounds. Connect (cold,
# filled list, fresh list), cold scan, a status query, an idle stretch
# connected (CPU ticks of the processes, control commands to the
# supplicant) and recovery (supplicant killed, access point restarted).
# Prints the table; the machine's console is in BUILD/vm-test-vm_timing_inside.log.
# Not a test: the only checks in it are correctness facts (VMCHECK lines).
#
#   bench/vm_timing.sh [BUILD_DIR] [ROUNDS] [IDLE_SECONDS] [RECOVERY_ROUNDS]
#
# Defaults 2, 15 and 1 keep the machine at about four minutes under TCG.
# Run it alone (it boots the same machine as the VM tests).
set -uo pipefail
TOP=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$TOP/build}" && pwd) || exit 1
ROUNDS=${2:-2}
IDLE=${3:-15}
RECOVERY_ROUNDS=${4:-1}
for value in "$ROUNDS" "$IDLE" "$RECOVERY_ROUNDS"; do
  [[ $value =~ ^[1-9][0-9]{0,3}$ ]] || { echo "vm_timing: counts and seconds are whole numbers from 1 to 9999" >&2; exit 2; }
done
missing=()
for program in "$BUILD/src/cli/tessalyctl" "$BUILD/drivers/wifi/tessaly-wifid"; do
  [ -x "$program" ] || missing+=("$program")
done
[ -e "$BUILD/src/cli/libtessaly-supplicant.so" ] || missing+=("libtessaly-supplicant.so")
if [ ${#missing[@]} -gt 0 ]; then
  echo "vm_timing: skipped, not built: ${missing[*]}"
  exit 0
fi

printf 'ROUNDS=%s\nIDLE=%s\nRECOVERY_ROUNDS=%s\n' "$ROUNDS" "$IDLE" "$RECOVERY_ROUNDS" >"$BUILD/vm-timing.env"
# A bound, not a target: the boot, some 80 s a round under a loaded TCG, the
# two idle stretches with their joins, some 40 s a recovery round.
export TESSALY_VM_TIMEOUT=${TESSALY_VM_TIMEOUT:-$((150 + ROUNDS * 100 + 2 * IDLE + RECOVERY_ROUNDS * 50))}
"$TOP/tests/vm/run_vm_test.sh" "$BUILD" "$TOP/bench/vm_timing_inside.sh"
status=$?
LOG="$BUILD/vm-test-vm_timing_inside.log"
[ -r "$LOG" ] && grep -a '^VMTIMING ' "$LOG" | tr -d '\r' | sed 's/^VMTIMING //'
exit $status

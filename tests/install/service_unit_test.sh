#!/usr/bin/env bash
# The bridge's service unit as the package installs it: systemd-analyze
# verify finds nothing to say about it, and it keeps its hardening.
#   service_unit_test.sh UNIT_FILE PROGRAM
# The unit names /usr/bin/tessaly-wifid; verify needs that program to be
# there, so the check reads a copy whose ExecStart names PROGRAM instead.
# Skipped (77) where systemd-analyze is missing.
set -uo pipefail
unit=$1 program=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"

command -v systemd-analyze >/dev/null || { echo "SKIPPED: systemd-analyze is missing (Debian package systemd)"; exit 77; }
[ -f "$unit" ] || fail "no unit file $unit"
[ -x "$program" ] || fail "no program $program"
name=$(basename "$unit")
[ "$name" = "tessaly-wifid@.service" ] || fail "the unit is named $name"

grep -qx 'ExecStart=/usr/bin/tessaly-wifid --interface %I' "$unit" || fail "ExecStart does not start the installed bridge for the instance"
required=(
  'NoNewPrivileges=yes'
  'ProtectSystem=strict'
  'ReadWritePaths=/var/lib/tessaly /run/tessaly'
  'PrivateTmp=yes'
  'ProtectHome=yes'
  'SupplementaryGroups=netdev'
)
for line in "${required[@]}"; do
  grep -qxF "$line" "$unit" || fail "the unit lacks '$line'"
done
bounding=$(sed -n 's/^CapabilityBoundingSet=//p' "$unit")
[ -n "$bounding" ] || fail "the unit does not bound its capabilities"
for capability in CAP_SYS_ADMIN CAP_DAC_OVERRIDE CAP_SYS_MODULE CAP_SYS_PTRACE; do
  grep -qw "$capability" <<<"$bounding" && fail "the unit keeps $capability"
done

mkdir -p "$work/units"
sed "s|^ExecStart=/usr/bin/tessaly-wifid |ExecStart=$program |" "$unit" >"$work/units/$name"
# verify reports unknown keys and bad values on stderr but still exits 0:
# anything it says about this unit fails the test.
(cd "$work/units" && SYSTEMD_LOG_COLOR=0 systemd-analyze verify --man=no "tessaly-wifid@wlan0.service") \
  >"$work/verify.log" 2>&1
status=$?
said=$(grep -F "tessaly-wifid@" "$work/verify.log")
[ $status = 0 ] && [ -z "$said" ] || fail "systemd-analyze verify (status $status): $(cat "$work/verify.log")"
echo "systemd-analyze verify: tessaly-wifid@wlan0.service is clean"

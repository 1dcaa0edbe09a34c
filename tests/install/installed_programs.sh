#!/usr/bin/env bash
# Runs the programs of an installed tree the way a user would, with nothing
# of the build or source trees reachable:
#   installed_programs.sh USR_DIR BUILD_DIR SOURCE_DIR
# It re-runs itself in a private mount namespace where an empty file system
# covers both trees, so a program that looked there would find nothing; the
# tree under test is a copy in another place, so only paths relative to the
# programs can lead to its data and libraries. Exit 77 (skipped) when this
# system gives no mount namespace.
set -uo pipefail
usr=$1 build=$2 source=$3

if [ -z "${TESSALY_TREES_HIDDEN:-}" ]; then
  copy=$(mktemp -d)
  trap 'rm -rf "$copy"' EXIT
  cp "$0" "$copy/check.sh"
  namespace=(unshare --mount)
  [ "$(id -u)" = 0 ] || namespace+=(--map-root-user)
  if ! "${namespace[@]}" true 2>/dev/null; then
    echo "SKIPPED: no private mount namespace here (unshare), so the trees cannot be hidden"
    exit 77
  fi
  TESSALY_TREES_HIDDEN=1 "${namespace[@]}" bash "$copy/check.sh" "$usr" "$build" "$source"
  exit $?
fi

fail() {
  echo "FAILED: $*"
  exit 1
}
for tree in "$build" "$source"; do
  mount -t tmpfs -o size=1m tessaly-hidden "$tree" || fail "cannot hide $tree"
  [ -z "$(ls -A "$tree")" ] || fail "$tree still shows files"
done

bin=$usr/bin
export PATH=/usr/bin:/bin
unset TESSALY_SUPPLICANT LD_LIBRARY_PATH
export TESSALY_ROOT
TESSALY_ROOT=$(mktemp -d)
card_out=$TESSALY_ROOT/card.out
card_pid=
trap '[ -n "$card_pid" ] && kill "$card_pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$TESSALY_ROOT"' EXIT

"$bin/tessalyctl" --help >"$TESSALY_ROOT/help.out" || fail "tessalyctl --help exited $?"
grep -q '^Usage: tessalyctl COMMAND' "$TESSALY_ROOT/help.out" || fail "tessalyctl --help: $(cat "$TESSALY_ROOT/help.out")"
echo "tessalyctl --help: ok"

# The card with its installed default world (no --scenario).
"$bin/tessaly-simcard" >"$card_out" 2>&1 &
card_pid=$!
for _ in $(seq 1 100); do
  grep -q '^device ' "$card_out" && break
  kill -0 "$card_pid" 2>/dev/null || fail "tessaly-simcard ended: $(cat "$card_out")"
  sleep 0.1
done
grep -q '^device ' "$card_out" || fail "tessaly-simcard did not start: $(cat "$card_out")"
echo "tessaly-simcard: $(head -n 1 "$card_out")"

status=$("$bin/tessalyctl" status) || fail "tessalyctl status exited $?: $status"
[[ $status == "status: Disconnected"* ]] || fail "tessalyctl status: $status"
echo "tessalyctl status: ${status%%$'\n'*}"

# The networks of the installed default scenario are heard.
scan=$("$bin/tessalyctl" scan) || fail "tessalyctl scan exited $?"
for ssid in Lobby OfficeWPA2 CorpNet; do
  grep -q "^$ssid"$'\t' <<<"$scan" || fail "scan misses $ssid: $scan"
done
echo "tessalyctl scan: $(wc -l <<<"$scan") networks"

# WPA needs the supplicant library: found in the installed library folder.
"$bin/tessalyctl" profile add Office --ssid OfficeWPA2 --auth wpa2-psk --encryption aes --psk tessaly-office ||
  fail "profile add with WPA2 refused: the installed supplicant library was not found"
"$bin/tessalyctl" profile activate Office || fail "profile activate exited $?"
status=$("$bin/tessalyctl" status)
[[ $status == "status: Connected"*"ssid: OfficeWPA2"* ]] || fail "after activate: $status"
echo "tessalyctl profile activate: connected to OfficeWPA2"

# The installer host finds the installer library through its run path.
setup=$("$bin/cardsetup-run" WLAN_UnInstallPrevious 2>&1) || fail "cardsetup-run exited $?: $setup"
grep -q '^RESULT ' <<<"$setup" || fail "cardsetup-run: $setup"
echo "cardsetup-run: the installer library loads"

if [ -x "$bin/Tessaly" ]; then
  help=$("$bin/Tessaly" --help) || fail "Tessaly --help exited $?"
  [[ $help == "Usage: Tessaly"* ]] || fail "Tessaly --help: $help"
  echo "Tessaly --help: ok"
fi
echo "installed programs: ok"

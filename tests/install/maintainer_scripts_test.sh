#!/usr/bin/env bash
# The package's postinst under systemd, with systemctl and the account tools
# standing in: an upgrade restarts the bridges that run, a first install
# starts none.
#   maintainer_scripts_test.sh POSTINST
# Runs in a private mount namespace with its own /run; skipped (77) where
# one cannot be made (not root, or no unshare).
set -uo pipefail
postinst=$1
here=$(cd "$(dirname "$0")" && pwd)

if [ -z "${TESSALY_IN_NAMESPACE:-}" ]; then
  unshare -m true 2>/dev/null || { echo "SKIPPED: cannot make a mount namespace here"; exit 77; }
  exec env TESSALY_IN_NAMESPACE=1 unshare -m --propagation private "$0" "$@"
fi

source "$here/common.sh"
[ -f "$postinst" ] || fail "no postinst $postinst"
mount -t tmpfs tmpfs /run || fail "cannot put a tmpfs on /run"
mkdir -p /run/systemd/system
mkdir -p "$work/bin"
for tool in systemctl systemd-tmpfiles groupadd getent; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\n' "$tool" "$work" >"$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done

# run_postinst ARGS...: the calls it made, one a line.
run_postinst() {
  : >"$work/calls"
  PATH="$work/bin:$PATH" sh "$postinst" "$@" || fail "postinst $* failed"
  cat "$work/calls"
}

first=$(run_postinst configure)
grep -q '^systemctl daemon-reload$' <<<"$first" || fail "a first install does not reload systemd: $first"
grep -q 'try-restart' <<<"$first" && fail "a first install restarts bridges: $first"

upgrade=$(run_postinst configure 0.9.0)
grep -qxF "systemctl try-restart tessaly-wifid@*.service" <<<"$upgrade" ||
  fail "an upgrade does not restart the running bridges: $upgrade"
echo "postinst: a first install restarts nothing, an upgrade restarts the running bridges"

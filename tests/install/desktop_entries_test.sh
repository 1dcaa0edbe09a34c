#!/usr/bin/env bash
# The menu entry and the autostart entry pass desktop-file-validate; the
# autostart one starts the utility in the tray only.
#   desktop_entries_test.sh PACKAGING_DIR
set -uo pipefail
dir=$1
status=0
for entry in "$dir/tessaly.desktop" "$dir/tessaly-autostart.desktop"; do
  if out=$(desktop-file-validate "$entry" 2>&1) && [ -z "$out" ]; then
    echo "$(basename "$entry"): valid"
  else
    echo "FAILED: desktop-file-validate $(basename "$entry"): $out"
    status=1
  fi
done
grep -qx 'Exec=Tessaly' "$dir/tessaly.desktop" || { echo "FAILED: menu entry does not start Tessaly"; status=1; }
grep -qx 'Exec=Tessaly -S' "$dir/tessaly-autostart.desktop" || { echo "FAILED: autostart lacks -S"; status=1; }
exit $status

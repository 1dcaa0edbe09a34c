#!/usr/bin/env bash
# The layer check over a small tree with the real layer table: each kind of
# bad include is reported at its file and line, and what is allowed is not.
#   check_layers_test.sh CHECKER
set -uo pipefail
checker=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
put() {
  mkdir -p "$tree/$(dirname "$1")"
  printf '%s\n' "${@:2}" >"$tree/$1"
}

# Allowed: down the layers, the own folder, beside the file, a ui folder
# including pages' ui and its own core, the simulation and the drivers
# naming their own folders.
put src/shell/queue.h '#pragma once' '#include "driver/channel.h"' '#include "shell/other.h"' '#include "local.h"'
put src/shell/ui/sheet.cpp '#include "status/ui/page.h"' '#include "shell/queue.h"' '#include "platform/qt/timer.h"'
put sim/card/card.cpp '#include "card/world.h"' '#include "cardline/frame.h"' '#include "dot1x/api.h"' \
  '#include "supplicant/lib.h"'
put drivers/wifi/bridge.cpp '#include "wifi/socket.h"' '#include "cardline/frame.h"' '#include "driver/oid.h"'
# Forbidden.
put src/driver/channel.h '#pragma once' '#include "shell/queue.h"'
put src/status/ui/page.h '#pragma once' '#include "shell/ui/sheet.h"'
put src/cli/main.cpp '#include "cli/args.h"' '#include "status/ui/page.h"'
put src/profiles/store.cpp '#include "card/world.h"' '#include "tests/support/root.h"'
put src/scanlist/rows.cpp '#include "../shell/queue.h"'
put src/cardline/frame.h '#pragma once' '#include "supplicant/lib.h"'
put src/status/page.cpp '#include "advanced/rules.h"'
put drivers/wifi/socket.h '#pragma once' '#include "card/world.h"'
put drivers/gadget/thing.cpp '#include "platform/byte_order.h"'
put src/gadgets/thing.cpp '#include "platform/byte_order.h"'

expected=$(
  cat <<'LINES'
drivers/gadget/thing.cpp:1: folder drivers/gadget is not in the layer table
drivers/wifi/socket.h:2: "card/world.h" is outside the layers
src/cardline/frame.h:2: "supplicant/lib.h": cardline may not include supplicant, which sits above it
src/cli/main.cpp:2: "status/ui/page.h": window code is included only from ui/ or qt/ folders
src/driver/channel.h:2: "shell/queue.h": driver may not include shell, which sits above it
src/gadgets/thing.cpp:1: folder gadgets is not in the layer table
src/profiles/store.cpp:1: "card/world.h" is outside the layers
src/profiles/store.cpp:2: "tests/support/root.h" is outside the layers
src/scanlist/rows.cpp:1: "../shell/queue.h" climbs out of its folder
src/status/page.cpp:1: "advanced/rules.h": status may not include advanced, which sits beside it
src/status/ui/page.h:2: "shell/ui/sheet.h": status may not include shell, which sits above it
11 forbidden include(s); the layers are in tools/layers.txt
LINES
)
actual=$("$checker" "$tree")
status=$?
if [ "$status" -eq 0 ]; then
  echo "the check passed a tree with forbidden includes"
  exit 1
fi
if [ "$actual" != "$expected" ]; then
  echo "reported:"
  echo "$actual"
  diff <(echo "$expected") <(echo "$actual")
  exit 1
fi
echo "layer check: each bad include reported, the allowed ones not"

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
# including pages' ui and its own core, the simulation naming its folders.
put src/shell/queue.h '#pragma once' '#include "driver/channel.h"' '#include "shell/other.h"' '#include "local.h"'
put src/shell/ui/sheet.cpp '#include "status/ui/page.h"' '#include "shell/queue.h"' '#include "platform/qt/timer.h"'
put sim/card/card.cpp '#include "card/world.h"' '#include "wire/frame.h"' '#include "dot1x/api.h"' \
  '#include "supplicant/lib.h"'
# Forbidden.
put src/driver/channel.h '#pragma once' '#include "shell/queue.h"'
put src/status/ui/page.h '#pragma once' '#include "shell/ui/sheet.h"'
put src/cli/main.cpp '#include "cli/args.h"' '#include "status/ui/page.h"'
put src/profiles/store.cpp '#include "card/world.h"' '#include "tests/support/root.h"'
put src/survey/rows.cpp '#include "../shell/queue.h"'
put sim/wire/frame.h '#pragma once' '#include "card/world.h"'
put src/gadgets/thing.cpp '#include "platform/byte_order.h"'

expected=$(
  cat <<'LINES'
sim/card/card.cpp:4: "supplicant/lib.h": sim/card may not include sim/supplicant, which sits beside it
sim/wire/frame.h:2: "card/world.h": sim/wire may not include sim/card, which sits above it
src/cli/main.cpp:2: "status/ui/page.h": window code is included only from ui/ or qt/ folders
src/driver/channel.h:2: "shell/queue.h": driver may not include shell, which sits above it
src/gadgets/thing.cpp:1: folder gadgets is not in the layer table
src/profiles/store.cpp:1: "card/world.h" is outside the layers
src/profiles/store.cpp:2: "tests/support/root.h" is outside the layers
src/status/ui/page.h:2: "shell/ui/sheet.h": status may not include shell, which sits above it
src/survey/rows.cpp:1: "../shell/queue.h" climbs out of its folder
9 forbidden include(s); the layers are in tools/layers.txt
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

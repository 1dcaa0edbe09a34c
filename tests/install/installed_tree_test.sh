#!/usr/bin/env bash
# Installs the build into a temporary folder with DESTDIR (prefix /usr, as
# the package does), checks what lands where, moves the tree to another
# place and runs the programs from there with the build and source trees
# hidden (installed_programs.sh).
#   installed_tree_test.sh CMAKE BUILD_DIR SOURCE_DIR
set -uo pipefail
cmake=$1 build=$2 source=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"

DESTDIR=$work/stage "$cmake" --install "$build" --prefix /usr --strip >"$work/install.log" 2>&1 ||
  fail "cmake --install: $(tail -n 20 "$work/install.log")"
mv "$work/stage" "$work/moved"
tree=$work/moved

libdir=$(dirname "$(find "$tree/usr" -name libtessaly-supplicant.so)")
[[ $libdir == "$tree/usr/lib"*/tessaly ]] || fail "supplicant library not in lib*/tessaly: $libdir"
[ -f "$libdir/libcardsetup.so" ] || fail "libcardsetup.so not beside the supplicant library"
for file in usr/bin/tessalyctl usr/bin/tessaly-simcard usr/bin/cardsetup-run \
  usr/share/tessaly/scenarios/default.json usr/share/tessaly/help/TessalyENG.html \
  usr/share/tessaly/help/TessalyCHN.html usr/share/bash-completion/completions/tessalyctl \
  usr/share/man/man1/tessalyctl.1.gz usr/share/man/man1/tessaly-simcard.1.gz; do
  [ -f "$tree/$file" ] || fail "not installed: /$file"
done
if [ -f "$tree/usr/bin/Tessaly" ]; then
  for file in usr/share/applications/tessaly.desktop etc/xdg/autostart/tessaly.desktop \
    usr/share/man/man1/Tessaly.1.gz usr/share/icons/hicolor/scalable/apps/tessaly.svg \
    usr/share/icons/hicolor/48x48/apps/tessaly.png usr/share/icons/hicolor/16x16/status/tessaly-link-good.png \
    usr/share/icons/hicolor/scalable/status/tessaly-wep-error.svg; do
    [ -f "$tree/$file" ] || fail "not installed: /$file"
  done
  # Each theme icon installed is one the utility asks the theme for.
  for icon in "$tree"/usr/share/icons/hicolor/scalable/*/*.svg; do
    name=$(basename "$icon" .svg)
    grep -qaw "$name" "$tree/usr/bin/Tessaly" || fail "Tessaly never asks the theme for $name"
  done
fi
# No path of the source or build tree is left in an installed file.
check_names_no_build_folder "$tree" "installed files" "$source" "$build"

"$here/installed_programs.sh" "$tree/usr" "$build" "$source"

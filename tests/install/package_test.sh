#!/usr/bin/env bash
# Builds the Debian package with `cpack -G DEB`, checks its declared
# dependencies and that it holds files only under /usr and /etc, then runs
# the programs unpacked from it with dpkg-deb -x (installed_programs.sh).
#   package_test.sh CPACK BUILD_DIR SOURCE_DIR
set -uo pipefail
cpack=$1 build=$2 source=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"

(cd "$build" && "$cpack" -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 || fail "cpack: $(tail -n 30 "$work/cpack.log")"
debs=("$work"/out/tessaly_*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "no single tessaly_*.deb: $(ls "$work/out")"
deb=${debs[0]}
echo "package: $(basename "$deb")"

dpkg-deb --contents "$deb" >"$work/contents" || fail "dpkg-deb --contents"
info=$(dpkg-deb --info "$deb") || fail "dpkg-deb --info"
depends=$(sed -n 's/^ Depends: //p' <<<"$info")
[ -n "$depends" ] || fail "dpkg-deb --info lists no Depends"
echo "Depends: $depends"
# libssl3 (libcrypto) and libsystemd0 are loaded on first use, so no link
# brings them: the package names them itself.
needed=(libsqlite3-0 libssl3 'libstdc\+\+6' wpasupplicant libsystemd0)
# The windowed utility (not built without Qt) brings the Qt packages.
grep -q ' \./usr/bin/Tessaly$' "$work/contents" && needed+=(libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins)
for package in "${needed[@]}"; do
  grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package"
done
recommends=$(sed -n 's/^ Recommends: //p' <<<"$info")
grep -Eq "(^|, )dhcpcd-base( |,|$)" <<<"$recommends" || fail "Recommends lacks dhcpcd-base: $recommends"
# Listed whole first: grep -q ends at its first match, and under pipefail
# the tar it cut off would fail the line.
controls=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t) || fail "cannot list the package's control files"
for script in postinst postrm; do
  grep -qx "\./$script" <<<"$controls" || fail "the package has no $script"
done
outside=$(awk '{ print $6 }' "$work/contents" | grep -Ev '^\./$|^\./(usr|etc)/')
[ -z "$outside" ] || fail "files outside /usr and /etc: $outside"
grep -q ' \./usr/local/' "$work/contents" && fail "files under /usr/local: $(grep ' \./usr/local/' "$work/contents")"
grep -q ' \./usr/bin/tessalyctl$' "$work/contents" || fail "no /usr/bin/tessalyctl in the package"
echo "contents: $(wc -l <"$work/contents") entries, all under /usr and /etc"

for file in usr/lib/systemd/system/tessaly-wifid@.service usr/lib/tmpfiles.d/tessaly.conf usr/lib/sysusers.d/tessaly.conf; do
  grep -q " \./$file\$" "$work/contents" || fail "no /$file in the package"
done
dpkg-deb -x "$deb" "$work/unpacked" || fail "dpkg-deb -x"
"$here/service_unit_test.sh" "$work/unpacked/usr/lib/systemd/system/tessaly-wifid@.service" \
  "$work/unpacked/usr/bin/tessaly-wifid"
[ $? = 1 ] && fail "the packed service unit"
check_names_no_build_folder "$work/unpacked" "packed files" "$source" "$build"
"$here/installed_programs.sh" "$work/unpacked/usr" "$build" "$source"

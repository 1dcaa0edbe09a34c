#!/usr/bin/env bash
# The real-interface proof: boots Debian's kernel in qemu with mac80211_hwsim
# (two simulated radios), shares this machine's root read-only over 9p, runs
# hostapd on one radio and tessaly-wifid on the other, and runs the checks of
# inside.sh there. Every check prints "VMCHECK <name> PASS|FAIL" on the
# serial console; this script fails unless all of them passed.
# Usage: run_vm_test.sh BUILD_DIR [SCRIPT]   (exit 77: skipped, the tools are missing;
# SCRIPT replaces inside.sh when trying things out; TESSALY_VM_TIMEOUT: the
# seconds the machine may run, 280 unless set, for longer scripts such as bench/vm_timing.sh)
set -uo pipefail
BUILD=$(cd "$1" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
SCRIPT=$(realpath "${2:-$HERE/inside.sh}")
# The checkout (and the build tree when it lies elsewhere) also go in as shares
# of their own: the machine's /tmp, /run, /root and /var/* are fresh, so a
# checkout under one of them would not be seen through the shared root.
TOP=$(cd "$HERE/../.." && pwd)
SHARES=(-virtfs "local,path=$TOP,mount_tag=tessalytop,security_model=none,readonly=on,multidevs=remap")
BUILD_SHARE=none
case "$BUILD/" in
  "$TOP"/*) ;;
  *) BUILD_SHARE=$BUILD
     SHARES+=(-virtfs "local,path=$BUILD,mount_tag=tessalybuild,security_model=none,readonly=on,multidevs=remap") ;;
esac
KERNEL=$(ls /boot/vmlinuz-* 2>/dev/null | sort -V | tail -n 1)
# A script names the further tools it needs on a "# needs:" line.
needs=$(sed -n 's/^# needs: //p' "$SCRIPT")
for tool in qemu-system-x86_64 busybox hostapd wpa_supplicant iw openssl $needs; do
  command -v "$tool" >/dev/null || PATH=$PATH:/usr/sbin:/sbin command -v "$tool" >/dev/null ||
    { echo "skipped: $tool is not installed"; exit 77; }
done
[ -n "$KERNEL" ] || { echo "skipped: no kernel under /boot"; exit 77; }
KVER=${KERNEL#/boot/vmlinuz-}
[ -d "/lib/modules/$KVER" ] || { echo "skipped: no modules for $KVER"; exit 77; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
INITRD="$WORK/initrd"
mkdir -p "$INITRD"/{bin,dev,proc,sys,mnt/root,lib/modules}
cp "$(command -v busybox)" "$INITRD/bin/busybox"
ln -s busybox "$INITRD/bin/sh"

# The modules and what they need, in load order.
declare -A seen=()
order=()
add_module() {
  local name=$1 dep
  [ -n "${seen[$name]:-}" ] && return
  seen[$name]=1
  grep -q "/${name//-/[-_]}.ko" "/lib/modules/$KVER/modules.builtin" 2>/dev/null && return
  local file
  file=$(modinfo -k "$KVER" -n "$name" 2>/dev/null) || { echo "warning: no module $name" >&2; return; }
  for dep in $(modinfo -k "$KVER" -F depends "$name" | tr ',' ' '); do add_module "$dep"; done
  case "$file" in
    *.ko.xz) xz -dc "$file" >"$INITRD/lib/modules/$(basename "${file%.xz}")" ;;
    *.ko.zst) zstd -qdc "$file" >"$INITRD/lib/modules/$(basename "${file%.zst}")" ;;
    *) cp "$file" "$INITRD/lib/modules/" ;;
  esac
  order+=("$(basename "${file%.*}")")
  [ "${order[-1]%.ko}" = "${order[-1]}" ] && order[-1]="${order[-1]}.ko"
}
# 9p over virtio for the shared root; hwsim; the ciphers WPA2 key installation needs.
for m in virtio_pci 9pnet_virtio 9p mac80211_hwsim ccm gcm cmac ctr ecb ghash-generic seqiv; do add_module "$m"; done
printf '%s\n' "${order[@]}" >"$INITRD/lib/modules/order"
cp "$HERE/vm_init.sh" "$INITRD/init"
chmod +x "$INITRD/init"
(cd "$INITRD" && find . | busybox cpio -o -H newc 2>/dev/null | gzip -1) >"$WORK/initrd.gz"

# KVM only where the processor offers virtualisation to us: a /dev/kvm passed
# into a guest without it hangs the boot. Otherwise TCG, which is enough.
ACCEL=(-accel tcg -cpu max)
if [ -r /dev/kvm ] && [ -w /dev/kvm ] && grep -qE '\b(vmx|svm)\b' /proc/cpuinfo; then ACCEL=(-accel kvm -cpu host); fi
LOG="$BUILD/vm-test.log"
[ "$(basename "$SCRIPT")" = inside.sh ] || LOG="$BUILD/vm-test-$(basename "$SCRIPT" .sh).log"
start=$(date +%s)
timeout "${TESSALY_VM_TIMEOUT:-280}" qemu-system-x86_64 "${ACCEL[@]}" -m 1024 -smp 2 -nographic -no-reboot -nic none \
  -kernel "$KERNEL" -initrd "$WORK/initrd.gz" \
  -append "console=ttyS0 quiet panic=-1 tessaly_build=$BUILD tessaly_script=$SCRIPT tessaly_top=$TOP tessaly_build_share=$BUILD_SHARE" \
  -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap "${SHARES[@]}" \
  >"$LOG" 2>&1
status=$?
echo "virtual machine ran $(( $(date +%s) - start )) s (exit $status); console in $LOG"
grep -a '^VMCHECK' "$LOG" | tr -d '\r'
passed=$(grep -ac '^VMCHECK .* PASS' "$LOG")
failed=$(grep -ac '^VMCHECK .* FAIL' "$LOG")
if ! grep -aq '^VMDONE' "$LOG"; then
  echo "the checks did not run to the end"; tail -n 40 "$LOG"; exit 1
fi
echo "$passed passed, $failed failed"
[ "$failed" = 0 ] && [ "$passed" -gt 0 ]

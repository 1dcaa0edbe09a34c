#!/bin/sh
# /init of the test machine: loads the modules, mounts the host's root
# read-only with fresh /tmp and /run, runs the checks there, powers off.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
for m in $(cat /lib/modules/order); do
  case $m in
    mac80211_hwsim.ko) insmod /lib/modules/$m radios=2 ;;
    *) insmod /lib/modules/$m ;;
  esac
done
for arg in $(cat /proc/cmdline); do
  case $arg in
    tessaly_build=*) BUILD=${arg#tessaly_build=} ;;
    tessaly_script=*) SCRIPT=${arg#tessaly_script=} ;;
    tessaly_top=*) TOP=${arg#tessaly_top=} ;;
    tessaly_build_share=*) BUILD_SHARE=${arg#tessaly_build_share=} ;;
  esac
done
R=/mnt/root
# The share is read-only, so caching it loosely is safe and saves most of the
# 9p round trips of loading programs and libraries.
if mount -t 9p -o trans=virtio,version=9p2000.L,ro,cache=loose,msize=262144 hostroot $R; then
  mount -t tmpfs tmp $R/tmp
  mount -t tmpfs run $R/run
  mount -t proc proc $R/proc
  mount -t sysfs sys $R/sys
  mount -t devtmpfs dev $R/dev
  mkdir -p $R/dev/pts $R/dev/shm
  mount -t devpts devpts $R/dev/pts
  mount -t tmpfs shm $R/dev/shm
  # Writable places the tools expect beside /tmp and /run.
  for d in /var/tmp /var/lib /var/log /root; do [ -d $R$d ] && mount -t tmpfs t $R$d; done
  # The checkout and the build tree at their own paths, over whatever fresh
  # folder now covers them.
  share() {
    mkdir -p "$R$2" && mount -t 9p -o trans=virtio,version=9p2000.L,ro,cache=loose,msize=262144 "$1" "$R$2" ||
      echo "VMCHECK mount-$1 FAIL"
  }
  [ -n "$TOP" ] && share tessalytop "$TOP"
  [ -n "$BUILD_SHARE" ] && [ "$BUILD_SHARE" != none ] && share tessalybuild "$BUILD_SHARE"
  chroot $R /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root /bin/bash "$SCRIPT" "$BUILD"
else
  echo "VMCHECK mount-host-root FAIL"
fi
echo VMDONE
sync
poweroff -f

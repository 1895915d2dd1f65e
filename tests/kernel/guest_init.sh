#!/bin/busybox sh
# /init of the test machine's initramfs: mounts this machine's own root read-only over 9p
# under a tmpfs overlay, puts the unpacked kernel's modules at /lib/modules, runs the command
# script named by zarvo.run= as root, reports its exit status and powers off. /tmp is the
# host's too, under the overlay like the rest: a build tree or a run's files there are seen,
# and what the machine writes stays in its own tmpfs.
/bin/busybox mkdir -p /proc /sys /dev /usr/bin /usr/sbin /sbin
/bin/busybox --install -s
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev

fail() {
    echo "zarvo-vm: $*"
    echo "zarvo-vm: exit 125"
    poweroff -f
}

for arg in $(cat /proc/cmdline); do
    case "$arg" in
    zarvo.run=*) run=${arg#zarvo.run=} ;;
    zarvo.modules=*) modules=${arg#zarvo.modules=} ;;
    esac
done
[ -n "$run" ] || fail "no zarvo.run= on the kernel command line"

while read -r module; do
    insmod "/modules/$module" || fail "cannot load $module"
done </modules/order

mkdir -p /host /rw /root
mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=262144,cache=loose hostroot /host ||
    fail "cannot mount the host root over 9p"
mount -t tmpfs -o mode=0755 rw /rw
mkdir -p /rw/upper /rw/work
mount -t overlay -o lowerdir=/host,upperdir=/rw/upper,workdir=/rw/work overlay /root ||
    fail "cannot mount the overlay"
mkdir -p /root/lib/modules
mount --bind "/host$modules" /root/lib/modules || fail "cannot bind the modules at /lib/modules"
mount -t proc proc /root/proc
mount -t sysfs sys /root/sys
mount -t devtmpfs dev /root/dev
mkdir -p /root/dev/pts /root/dev/shm
ln -sfn /proc/self/fd /root/dev/fd
mount -t devpts -o ptmxmode=0666 devpts /root/dev/pts
mount -t tmpfs shm /root/dev/shm
mount -t tmpfs run /root/run
mount -t configfs configfs /root/sys/kernel/config || fail "cannot mount configfs"

echo "zarvo-vm: running $run"
chroot /root /bin/sh -c 'cd /tmp && exec /bin/bash "$0"' "$run" </dev/console >/dev/console 2>&1
status=$?
echo "zarvo-vm: exit $status"
sync
poweroff -f

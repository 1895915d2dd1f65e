#!/usr/bin/env bash
# Runs one command as root inside a test machine: Debian's own kernel under qemu (software
# emulation), this machine's root read-only with a tmpfs overlay, the kernel's modules at
# /lib/modules. The command sees the same files, programs and build tree as here.
#   run_in_vm.sh --cache DIR [--log FILE] [--timeout SECS] [--memory MIB] -- COMMAND [ARGS...]
#     --cache    the kernel cache (fetch_kernel.sh fills it when empty)
#     --log      where the machine's console goes (default: a file in the cache's runs/)
#     --timeout  the whole run, boot included, ends after this many seconds (default 300)
# The console log is printed at the end; the exit status is the command's, 124 when the time
# ran out and 125 when the machine did not get as far as the command.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cache="" log="" timeout_s=300 memory=2048
while [ $# -gt 0 ]; do
    case "$1" in
    --cache) cache=$2; shift 2 ;;
    --log) log=$2; shift 2 ;;
    --timeout) timeout_s=$2; shift 2 ;;
    --memory) memory=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "run_in_vm: unknown option $1" >&2; exit 2 ;;
    esac
done
[ -n "$cache" ] && [ $# -gt 0 ] || { sed -n '5,9s/^# //p' "$0" >&2; exit 2; }
for tool in qemu-system-x86_64 busybox cpio depmod; do
    command -v "$tool" >/dev/null || { echo "run_in_vm: $tool is missing (run ./setup.sh)" >&2; exit 2; }
done

"$here/fetch_kernel.sh" "$cache"
cache=$(cd "$cache" && pwd -P)
version=$(cat "$cache/version")
# The machine sees this machine's files under its own root, where a symlink's absolute target
# would point elsewhere: it is given the real folder.
modules=$(cd "$cache/root/lib/modules" && pwd -P)

# The run's files live in the cache, which the machine sees wherever it is (/tmp included).
mkdir -p "$cache/runs"
run=$(mktemp -d "$cache/runs/run.XXXXXX")
trap 'rm -rf "$run"' EXIT
[ -n "$log" ] || log="$run/console.log"

# The initramfs: busybox, the init, and the modules needed to reach the host's root.
initramfs="$run/initramfs"
mkdir -p "$initramfs/bin" "$initramfs/modules"
cp "$(command -v busybox)" "$initramfs/bin/busybox"
cp "$here/guest_init.sh" "$initramfs/init"
for module in virtio_pci 9pnet_virtio 9p overlay configfs; do
    modprobe -d "$cache/root" -S "$version" --show-depends "$module"
done | awk '$1 == "insmod" && !seen[$2]++ { print $2 }' | while read -r path; do
    cp "$path" "$initramfs/modules/"
    basename "$path" >>"$initramfs/modules/order"
done
(cd "$initramfs" && find . | cpio -o -H newc --quiet) >"$run/initramfs.cpio"

# The command, with the environment the kit's tests set, from the folder it was called in.
{
    echo "cd $(printf %q "$PWD")"
    export -p | grep -E '^declare -x (ZARVO_|ASAN_|UBSAN_|LSAN_|QT_|PATH=|LANG=|LC_)' || true
    printf 'exec'
    printf ' %q' "$@"
    echo
} >"$run/command.sh"

# Four processors, or as many as this machine gives the run: more virtual processors than
# real ones only make them wait for each other.
cpus=$(nproc)
[ "$cpus" -le 4 ] || cpus=4

status=0
timeout -k 10 "$timeout_s" qemu-system-x86_64 \
    -accel tcg,thread=multi -cpu max -smp "$cpus" -m "$memory" \
    -nodefaults -no-reboot -display none -monitor none -serial "file:$log" \
    -kernel "$cache/vmlinuz" -initrd "$run/initramfs.cpio" \
    -append "console=ttyS0 loglevel=4 panic=-1 zarvo.run=$run/command.sh zarvo.modules=$modules" \
    -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
    || status=$?

cat "$log"
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "run_in_vm: the machine did not end within ${timeout_s} s" >&2
    exit 124
fi
result=$(sed -n 's/^zarvo-vm: exit \([0-9]*\).*/\1/p' "$log" | tail -n1)
if [ -z "$result" ]; then
    echo "run_in_vm: the machine ended (qemu status $status) before the command did" >&2
    exit 125
fi
exit "$result"

#!/usr/bin/env bash
# zarvo watch on a real usbfs bus: boots the kernel test machine (tests/kernel/run_in_vm.sh),
# where the gadget face plays N printers on the N device controllers of dummy_hcd num=N, and
# runs zarvo_watch_kernel_bench there: the watch's CPU per second beside bare libusb asking
# the same printers. With --strace, one watch of the printers is also traced for 30 s and the
# system calls of a later round are counted (ZARVO_BENCH_WHOLE_TRACE=1 prints the whole trace).
#   bench/zarvo_watch_kernel.sh BUILD_DIR [--printers N] [--seconds S] [--runs R] [--usblp]
#                               [--strace]
#     BUILD_DIR   a Release build with the tests and benchmarks (its bin/ and kernel-vm/)
#     --printers  1..4 (default 4): dummy_hcd gives up to 32 controllers, but the kernel's
#                 printer function makes four printers at a time
#     --usblp     load usblp, as a desktop does: each question takes the printer from the
#                 kernel's driver and gives it back (without it, no driver holds them)
# The machine is emulated (qemu's TCG): its CPU figures are larger than on hardware. The
# benchmark's calibration runs the same fixed work here and in the machine and prints how
# much slower the machine is, to read the figures by.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" = "--in-machine" ]; then
    shift
    BIN=$1 printers=$2 seconds=$3 runs=$4 trace=$5 usblp=$6
    source "$here/../tests/kernel/guest/gadget_lib.sh"
    load_modules libcomposite usb_f_printer
    [ "$usblp" = 0 ] || load_modules usblp
    modprobe dummy_hcd num="$printers" || { echo "FAIL: cannot load dummy_hcd num=$printers"; exit 1; }
    start_face p --printer --gadgets "$printers"
    configured() { [ "$(grep -c "host configured" "$work/p.out")" -ge "$printers" ]; }
    wait_for 120 configured || fail "the host configured $(grep -c "host configured" "$work/p.out") of $printers printers"
    if [ "$failures" -eq 0 ]; then
        echo "$printers gadget printers configured on dummy_hcd$([ "$usblp" = 0 ] || echo ", usblp loaded")"
        echo "calibration in the machine: $("$BIN/zarvo_watch_kernel_bench" --calibrate)"
        # Without a TSC clock the C library's clock_gettime is a system call, not the vDSO's.
        echo "the machine's clock source: $(cat /sys/devices/system/clocksource/clocksource0/current_clocksource)"
        "$BIN/zarvo_watch_kernel_bench" "$printers" "$seconds" "$runs" || fail "the benchmark (above)"
    fi
    if [ "$failures" -eq 0 ] && [ "$trace" = 1 ]; then
        serials=()
        for ((i = 0; i < printers; i++)); do serials+=("usb:ZV$(printf %08d $((123401 + i)))"); done
        # The first round (the library's start, a scan, every serial number read) is slow
        # under strace in an emulated machine: the trace runs long enough for later rounds.
        strace -f -tt -o "$work/watch.trace" "$BIN/zarvo" watch --interval 1000 "${serials[@]}" \
            >"$work/watch.out" 2>&1 &
        tracer=$!
        sleep 30
        # strace holds SIGINT while its command runs: the watch itself is ended, and strace
        # with it.
        kill -INT "$(cat "/proc/$tracer/task/$tracer/children")"
        wait "$tracer" || true
        # A later round: from the second-to-last open of the first printer's node to the last.
        first=$(grep "openat(.*/dev/bus/usb/" "$work/watch.trace" | head -n1 |
            sed 's/.*"\(\/dev\/bus\/usb\/[0-9/]*\)".*/\1/')
        opens=$(grep -n "openat(.*\"$first\"" "$work/watch.trace" | cut -d: -f1 | tail -n2)
        from=$(echo "$opens" | head -n1) to=$(echo "$opens" | tail -n1)
        echo "--- the system calls of one later round ($printers printers; $(grep -c "openat(.*\"$first\"" "$work/watch.trace") rounds traced):"
        sed -n "${from},$((to - 1))p" "$work/watch.trace" | awk '{ n = $3; sub(/\(.*/, "", n); count[n]++; all++ }
             END { for (n in count) printf "%8d %s\n", count[n], n; printf "%8d in all\n", all }' |
            sort -rn
        echo "--- one question of that round (the first printer):"
        sed -n "${from},$((to - 1))p" "$work/watch.trace" | awk '{ print } / close\(/ && ++n == 1 { exit }' |
            cut -c1-160
        [ -z "${ZARVO_BENCH_WHOLE_TRACE:-}" ] || sed "s/^/trace: /" "$work/watch.trace"
    fi
    finish
    exit
fi

build=${1:?usage: zarvo_watch_kernel.sh BUILD_DIR [--printers N] [--seconds S] [--runs R] [--usblp] [--strace]}
shift
printers=4 seconds=60 runs=3 trace=0 usblp=0
while [ $# -gt 0 ]; do
    case "$1" in
    --printers) printers=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --strace) trace=1; shift ;;
    --usblp) usblp=1; shift ;;
    *) echo "zarvo_watch_kernel: unknown option $1" >&2; exit 2 ;;
    esac
done
build=$(cd "$build" && pwd)
[ -x "$build/bin/zarvo_watch_kernel_bench" ] ||
    { echo "zarvo_watch_kernel: no $build/bin/zarvo_watch_kernel_bench (build the benchmarks)" >&2; exit 2; }
echo "calibration on this machine: $("$build/bin/zarvo_watch_kernel_bench" --calibrate)"
# Boot, the printers' enumeration, and each run's watch and anchor with their starts.
timeout_s=$((240 + runs * (2 * seconds + 150) + trace * 300))
exec "$here/../tests/kernel/run_in_vm.sh" --cache "$build/kernel-vm" --timeout "$timeout_s" -- \
    "$here/zarvo_watch_kernel.sh" --in-machine "$build/bin" "$printers" "$seconds" "$runs" "$trace" "$usblp"

#!/usr/bin/env bash
# Inside the test machine: one gadget face plays two printers on the two device controllers
# of dummy_hcd num=2, and usbtester (offscreen, over the real libzarvo_api.so) lists both and
# works with the second. The face removes both gadgets when it ends.
#   two_printers_check.sh BIN_DIR USBTESTER_TEST
BIN=$1
TESTER_TEST=$(realpath "$2")
source "$(dirname "$0")/gadget_lib.sh"
modprobe dummy_hcd num=2 || { echo "FAIL: cannot load dummy_hcd num=2"; exit 1; }
load_modules libcomposite usb_f_printer usblp
start_face p --printer --gadgets 2 --serial-number ZV00123407 --product 0x0102
grep -q "^gadget p-2 on dummy_udc.1: printer /dev/g_printer" "$work/p.out" &&
    pass "the second printer is gadget p-2 on dummy_udc.1" ||
    fail "the face's lines: $(cat "$work/p.out")"
configured_twice() { [ "$(grep -c "host configured" "$work/p.out")" -ge 2 ]; }
wait_for 30 configured_twice || fail "the host did not configure both printers"
both_bound() { test -e /dev/usb/lp0 && test -e /dev/usb/lp1; }
wait_for 10 both_bound && pass "usblp bound both: /dev/usb/lp0 and lp1" ||
    fail "usblp did not bind both printers"

if ZARVO_GADGET_CONTROL="$work/p.control" ZARVO_GADGET_ERR="$work/p.err" \
    ZARVO_RECORD="$work/p.received" QT_QPA_PLATFORM=offscreen timeout 120 "$TESTER_TEST"; then
    pass "usbtester lists both printers and works with the second"
else
    fail "usbtester's checks with two printers (above)"
fi

stop_faces
left=$(ls /sys/kernel/config/usb_gadget)
[ -z "$left" ] && pass "both gadgets are gone after SIGTERM" || fail "gadgets left: $left"
finish

#!/usr/bin/env bash
# Inside the test machine: usbcon over the real libzarvo.so, and parcon over usblp, against
# the gadget face's printer function.
# Then replies read straight through libzarvo.so (READ_TEST), and usbtester, when its test
# program is given.
#   printer_check.sh BIN_DIR READ_TEST [USBTESTER_TEST]
BIN=$1
READ_TEST=$(realpath "$2")
TESTER_TEST=${3:+$(realpath "$3")}
source "$(dirname "$0")/gadget_lib.sh"
load_modules dummy_hcd libcomposite usb_f_printer usblp
start_face p --printer --serial-number ZV00123407 --product 0x0102 --reply '<S9>=06414243'
wait_for 30 grep -q "host configured" "$work/p.out" || fail "the host never configured the printer"
wait_for 10 test -e /dev/usb/lp0 && pass "usblp bound: /dev/usb/lp0" || fail "no /dev/usb/lp0"

# A 32 KiB HP file in the folder usbcon runs in.
mkdir "$work/run" && cd "$work/run"
yes 'ZARVO HP TEST FILE 0123456789 abcdefghijklmnopqrstuvwxyz' | head -c 32768 >hp_id.prn
received() { stat -c %s "$work/p.received"; }
received_at_least() { [ "$(received)" -ge "$1" ]; }

menu_u="Current Zarvo USB Printer Serial Number: 123407"
start_tool u "$BIN/usbcon"
expect u 30 1 "  0 		123407 		0x0102 		Model 63 - PCL4"

# Status through GET_PORT_STATUS, as the control FIFO sets it.
pass_menu u '5\n'
expect u 1 1 "Printer Ready"
control p "paper out"
pass_menu u '5\n'
expect u 1 1 "Printer Out of Paper"
control p "paper jam"
pass_menu u '5\n'
expect u 1 1 "Printer Paper Jammed"
control p "paper ready"

# A text and a byte value arrive as typed; the scripted reply comes back (its first byte is
# not shown).
pass_menu u '2\n1\nHello gadget<S9>\n'
pass_menu u '2\n2\n65\n'
pass_menu u '1\n'
expect u 1 1 "Character Response   =  ABC"
expect u 1 1 "Hexadecimal Response = 6 41 42 43 "
if cmp -s "$work/p.received" <(printf 'Hello gadget<S9>A'); then
    pass "the text and the byte value arrived byte-exact"
else
    fail "the printer received $(od -c "$work/p.received")"
fi

# The test ticket, then the 32 KiB HP file, byte-exact.
pass_menu u '2\n3\n'
wait_for 10 grep -q '<p>$' "$work/p.received" && pass "the test ticket ends in <p>" ||
    fail "no <p> at the end of the test ticket"
pass_menu u '1\n'
expect u 1 1 "Hexadecimal Response = 6  "
start=$(received)
pass_menu u '2\n4\n'
wait_for 20 received_at_least $((start + 32768))
if tail -c +$((start + 1)) "$work/p.received" | cmp -s - hp_id.prn; then
    pass "the 32 KiB HP file arrived byte-exact"
else
    fail "the HP file did not arrive as sent ($(($(received) - start)) bytes)"
fi

# The composite layer stalls a string request with language id 0, as the factory serial
# number request is; a real printer's firmware may answer it.
pass_menu u '6\n'
expect u 1 1 "Nothing was read from port USB"

# Nothing to read: the read ends with nothing.
pass_menu u '1\n'
expect u 1 2 "Nothing was read from port USB"

# The printer goes during a read that waits for a reply: the read ends with the unplug, well
# before its 30 s time-out (the emulated machine under a loaded host can take seconds to
# notice the unplug, so the bound is far from both).
pass_menu u '4\n30000\n30000\n'
began=$(now_cs)
say u '1\n'
sleep 1
control p unplug
expect u 30 1 "Read Error from USB port...... "
elapsed=$(($(now_cs) - began))
[ "$elapsed" -lt 1500 ] && pass "the read ended $elapsed cs after it began, at the unplug" ||
    fail "the read ended only after $elapsed cs: not at the unplug"
passes_u=$((passes_u + 1))
# Which call sees the device gone first is the kernel's choice: a read that says "no device"
# closes the printer, so the next pass looks for it again; otherwise the status request finds
# it gone.
pass_menu u '5\n'
gone_told() {
    has_said u 1 "Printer not found on port USB" || has_said u 1 "No Response from Printer"
}
if wait_for 1 gone_told; then
    pass "the pass after the unplug says the printer is gone"
else
    fail "the pass after the unplug did not say the printer is gone; the end of its output:"
    tail -n 30 "$work/u.log"
fi
say u '99\n\n'
end_tool u 20
control p plug
wait_for 30 test -e /dev/usb/lp0 && pass "usblp bound again after the printer came back" ||
    fail "no /dev/usb/lp0 after the printer came back"
configured_twice() { [ "$(grep -c "host configured" "$work/p.out")" -ge 2 ]; }
wait_for 30 configured_twice || fail "the face did not serve the printer again after the plug"

# parcon on the printer's usblp node: a write arrives, and bytes the printer sends come back
# through usblp. They are sent after the write pass: usblp reads ahead from the moment the
# node is opened, and what it read is dropped when the write pass closes the port.
start=$(received)
menu_l="Choose Read/Write Function"
start_tool l env ZARVO_LPT1=/dev/usb/lp0 "$BIN/parcon"
expect l 30 1 "$menu_l"
pass_menu l '2\n1\n1\nvia usblp\n'
# On two emulated cores the face can take many seconds to serve the printer again after
# the plug; the wait ends as soon as the bytes are there.
wait_for 30 received_at_least $((start + 9))
if tail -c +$((start + 1)) "$work/p.received" | cmp -s - <(printf 'via usblp'); then
    pass "parcon's text arrived through usblp"
else
    fail "through usblp the printer received $(tail -c +$((start + 1)) "$work/p.received" | od -c)"
fi
# Before each write pass parcon reads usblp's status lines (LPGETSTATUS, the printer's port
# status): out of paper and jammed are told before the bytes go, which go all the same.
control p "paper out"
pass_menu l '2\n1\n1\nno paper\n'
expect l 1 1 "LPT1: the printer is out of paper and off-line; the bytes go all the same"
control p "paper jam"
pass_menu l '2\n1\n1\njammed\n'
expect l 1 1 "LPT1: the printer is in error; the bytes go all the same"
control p "paper ready"
pass_menu l '2\n1\n1\nready\n'
has_said l 3 "LPT1: the printer is" && fail "parcon told of a ready printer's status lines" ||
    pass "a ready printer's status lines are not told"
control p "send 06414243"
pass_menu l '1\n1\n'
expect l 1 1 "The buffer contains 4 Byte(s)."
expect l 1 1 "Hexadecimal Response = 6 41 42 43 "
say l '99\n'
end_tool l 20

# The printer goes during a 32 KiB send that it stopped taking: the send ends, the menu
# goes on, the printer answers no more, and usbcon ends at 99.
menu_v=$menu_u
start_tool v "$BIN/usbcon"
expect v 30 1 "Model 63 - PCL4"
pass_menu v '4\n2000\n2000\n'
control p "hold on"
start=$(received)
say v '2\n4\n'
sleep 2
control p unplug
passes_v=$((passes_v + 1))
expect v 30 3 "$menu_v"
# The unplug is told as soon as the menu waits again.
expect v 5 1 "USB printer ZV00123407 unplugged"
expect v 1 1 "of 32768 bytes sent; the printer took no more, so the rest was not sent."
[ "$(received)" -lt $((start + 32768)) ] && pass "the printer took only part of the file" ||
    fail "the printer took the whole file though it held it"
pass_menu v '5\n'
expect v 1 1 "No Response from Printer"
# The printer back: told from the kernel's event while the menu waits.
control p "hold off"
control p plug
expect v 30 1 "USB printer ZV00123407 plugged in; choice 7 lists it"
say v '99\n\n'
end_tool v 20

# The printer back and ready: replies read in both modes, long ones over several reads.
configured_thrice() { [ "$(grep -c "host configured" "$work/p.out")" -ge 3 ]; }
wait_for 30 configured_thrice || fail "the face did not serve the printer after the plug"
wait_for 10 test -e /dev/usb/lp0
if ZARVO_GADGET_CONTROL="$work/p.control" timeout 60 "$READ_TEST"; then
    pass "replies read through libzarvo.so in modes 130 and 1, long ones whole"
else
    fail "the reads through libzarvo.so (above)"
fi

# usbtester (offscreen) over libzarvo_api.so.
if [ -n "$TESTER_TEST" ]; then
    wait_for 10 test -e /dev/usb/lp0
    if ZARVO_GADGET_CONTROL="$work/p.control" ZARVO_GADGET_ERR="$work/p.err" \
        ZARVO_RECORD="$work/p.received" QT_QPA_PLATFORM=offscreen timeout 120 "$TESTER_TEST"; then
        pass "usbtester lists, sends, reads, reports status and survives the unplug"
    else
        fail "usbtester's checks (above)"
    fi
fi
finish

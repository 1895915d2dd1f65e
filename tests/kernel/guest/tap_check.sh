#!/usr/bin/env bash
# Inside the test machine: the tap watches usbcon and the gadget face's printer through the
# kernel's usbmon, out of their way; the transcript it writes down, played back by a gadget
# face of its own and by the usb face, answers usbcon byte for byte as the printer did.
#   tap_check.sh BIN_DIR
BIN=$1
source "$(dirname "$0")/gadget_lib.sh"
load_modules dummy_hcd libcomposite usb_f_printer usblp usbmon
menu_u="Current Zarvo USB Printer Serial Number: 123401"
# Reads that wait up to 10 s, status, a text whose tag the printer answers, and a read of the
# answer; then the exit. A replay answers as long after the text as the answer crossed the bus
# in the record, which was when this usbcon asked for it: the long read keeps a quicker usbcon
# on a replay from asking and giving up before that.
session='4\n10000\n10000\n5\n2\n1\nHello<S9>\n1\n99\n\n'

# usbcon_session NAME: one run of usbcon through the session; its output in $work/NAME.log.
usbcon_session() {
    start_tool "$1" "$BIN/usbcon"
    say "$1" "$session"
    end_tool "$1" 60
}

start_face p --printer --reply '<S9>=06414243'
wait_for 30 grep -q "host configured" "$work/p.out" || fail "the host never configured the printer"
"$BIN/zarvo-virtual-printer" tap --usb ZV00123401 --transcript "$work/t.txt" \
    --pcap "$work/t.pcap" >"$work/tap.out" 2>"$work/tap.err" &
tap=$!
if wait_for 10 grep -q "watching the printer ZV00123401" "$work/tap.err"; then
    pass "the tap watches the printer: $(head -n 1 "$work/tap.err")"
else
    fail "the tap did not start:"
    cat "$work/tap.err"
fi
# The host reads the printer's serial-number string, as lsusb does (in the language of the
# device's first; usbcon's request names none, which a gadget refuses).
read_serial_string() {
    python3 - "$1" <<'EOF'
import ctypes, fcntl, glob, os, sys

class ControlTransfer(ctypes.Structure):
    _fields_ = [("request_type", ctypes.c_uint8), ("request", ctypes.c_uint8),
                ("value", ctypes.c_uint16), ("index", ctypes.c_uint16),
                ("length", ctypes.c_uint16), ("timeout", ctypes.c_uint32),
                ("data", ctypes.c_void_p)]

USBDEVFS_CONTROL = (3 << 30) | (ctypes.sizeof(ControlTransfer) << 16) | (ord("U") << 8)
for device in glob.glob("/sys/bus/usb/devices/*"):
    try:
        if open(device + "/serial").read().strip() != sys.argv[1]:
            continue
    except OSError:
        continue
    index = open(device + "/descriptors", "rb").read()[16]
    bus, number = (int(open(device + "/" + f).read()) for f in ("busnum", "devnum"))
    fd = os.open("/dev/bus/usb/%03d/%03d" % (bus, number), os.O_RDWR)
    buffer = ctypes.create_string_buffer(255)
    transfer = ControlTransfer(0x80, 6, 0x0300 | index, 0x0409, 255, 2000,
                               ctypes.cast(buffer, ctypes.c_void_p))
    got = fcntl.ioctl(fd, USBDEVFS_CONTROL, transfer)
    print(buffer.raw[2:got].decode("utf-16-le"))
    sys.exit(0)
sys.exit(1)
EOF
}
serial=$(read_serial_string ZV00123401)
[ "$serial" = ZV00123401 ] && pass "the host read the serial-number string" ||
    fail "the host read the serial-number string as \"$serial\""
mkdir "$work/run" && cd "$work/run"
usbcon_session u
grep -q "Hexadecimal Response = 6 41 42 43 " "$work/u.log" && pass "usbcon read the answer" ||
    fail "usbcon did not read the answer: $(tail -n 20 "$work/u.log")"
kill -TERM "$tap"
wait "$tap" && pass "the tap ended with status 0" || fail "the tap ended with status $?"

# The transcript: what usbcon sent and the printer answered, and the status and the serial
# number the host read.
for line in '> 9 48656c6c6f3c53393e "Hello<S9>"' \
    '< 4 06414243 "\x06ABC" 6 Ticket ACK' \
    '= status 24 ready' \
    '= serial-number "ZV00123401"'; do
    grep -qF -- "$line" "$work/t.txt" && pass "the transcript has: $line" ||
        fail "the transcript has no line with: $line"
done
if cmp -s <(grep -c ' > ' "$work/t.txt") <(echo 1); then
    pass "one burst went to the printer"
else
    fail "the transcript is not as usbcon's session was:"
    cat "$work/t.txt"
fi
# The raw capture: a pcap file of Linux USB packets (link type 220).
header=$(od -An -tx1 -N24 "$work/t.pcap" | tr -d ' \n')
[ "${header:0:8}" = d4c3b2a1 ] && [ "${header:40:8}" = dc000000 ] &&
    [ "$(stat -c %s "$work/t.pcap")" -gt 24 ] && pass "the capture is a pcap file of USB packets" ||
    fail "the capture's header is $header"

# The printer switched off and on comes back at another device number: a tap follows it by
# its serial number and writes down the session after it.
"$BIN/zarvo-virtual-printer" tap --usb ZV00123401 --transcript "$work/t2.txt" \
    >"$work/tap2.out" 2>"$work/tap2.err" &
tap2=$!
wait_for 10 grep -q "watching the printer ZV00123401" "$work/tap2.err" ||
    fail "the second tap did not start: $(cat "$work/tap2.err")"
control p unplug
wait_for 30 grep -q "the printer ZV00123401 went away" "$work/tap2.err" &&
    pass "the tap tells the printer went away" || fail "the tap did not tell the unplug"
control p plug
configured_twice() { [ "$(grep -c "host configured" "$work/p.out")" -ge 2 ]; }
wait_for 30 configured_twice || fail "the face did not serve the printer again after the plug"
if wait_for 30 grep -q "the printer ZV00123401 is back, device" "$work/tap2.err"; then
    pass "the tap follows the printer: $(grep "is back" "$work/tap2.err")"
else
    fail "the tap did not tell the printer is back: $(cat "$work/tap2.err")"
fi
wait_for 30 test -e /dev/usb/lp0 || fail "no /dev/usb/lp0 after the printer came back"
usbcon_session x
kill -TERM "$tap2"
wait "$tap2" || fail "the second tap ended with status $?"
grep -qF -- '> 9 48656c6c6f3c53393e "Hello<S9>"' "$work/t2.txt" &&
    grep -qF -- '< 4 06414243 "\x06ABC" 6 Ticket ACK' "$work/t2.txt" &&
    pass "the session after the plug is in the transcript" ||
    { fail "the session after the plug is not in the transcript:"; cat "$work/t2.txt"; }
stop_faces

# Played back by a face of its own, the record answers usbcon as the printer did.
start_face r --printer --replay "$work/t.txt"
wait_for 30 grep -q "host configured" "$work/r.out" || fail "the host never configured the replay"
usbcon_session v
if cmp -s "$work/u.log" "$work/v.log"; then
    pass "usbcon's session on the replay is the session on the printer, byte for byte"
else
    fail "usbcon's session on the replay differs:"
    diff "$work/u.log" "$work/v.log" | head -n 20
fi
stop_faces
grep -q "replay:" "$work/r.err" && fail "the replay says: $(grep replay: "$work/r.err")" ||
    pass "the replay says nothing of parting"

# A program that parts from the record is told where, and answered nothing more from it.
start_face s --printer --replay "$work/t.txt"
wait_for 30 grep -q "host configured" "$work/s.out" || fail "the host never configured the replay"
start_tool y "$BIN/usbcon"
say y "${session/Hello/Hellx}"
end_tool y 60
stop_faces
parting="zarvo-virtual-printer gadget: replay: byte 5 of the program, 0x78, parts from the record"
grep -qF "$parting (byte 5 of line " "$work/s.err" && grep -qF "of $work/t.txt has 0x6f there)" "$work/s.err" &&
    pass "the replay tells where the program parts from the record" ||
    fail "the replay did not tell the parting: $(cat "$work/s.err")"
grep -q "Nothing was read from port USB" "$work/y.log" &&
    pass "the program that parted is answered nothing more" ||
    fail "the program that parted was answered: $(tail -n 20 "$work/y.log")"

# And by the usb face, on its emulated bus: the same session, byte for byte.
start_tool w /bin/sh -c 'exec "$0" usb --replay "$1" -- "$2" 2>"$3"' \
    "$BIN/zarvo-virtual-printer" "$work/t.txt" "$BIN/usbcon" "$work/w.err"
say w "$session"
end_tool w 60
if cmp -s "$work/u.log" "$work/w.log"; then
    pass "usbcon's session on the usb face's replay is the session on the printer, byte for byte"
else
    fail "usbcon's session on the usb face's replay differs:"
    diff "$work/u.log" "$work/w.log" | head -n 20
fi
grep -q "replay:" "$work/w.err" && fail "the usb face's replay says: $(grep replay: "$work/w.err")" ||
    pass "the usb face's replay says nothing of parting"
finish

#!/usr/bin/env bash
# Inside the test machine: the gadget face's serial function through the kernel's cdc_acm,
# a real tty that sends its line settings to the printer. A printer at 19200,O,7 answers a
# host only at those settings and follows a "<br...>" it hears; sercon (9600,N,8) gets no
# answer from it, and does from a printer at 9600,N,8.
# The serial testers follow, when their test program is given.
#   serial_check.sh BIN_DIR [SERTESTER_TEST]
BIN=$1
TESTER_TEST=${2:+$(realpath "$2")}
source "$(dirname "$0")/gadget_lib.sh"
load_modules dummy_hcd libcomposite usb_f_fs cdc_acm
acm=/dev/ttyACM0

# ask SETTINGS...: sends "<S1>" at these stty settings; prints the answer's bytes in hex.
ask() {
    stty -F "$acm" raw -echo -ixon "$@" || return
    exec 5<>"$acm"
    printf '<S1>' >&5
    timeout 2 dd bs=1 count=1 status=none <&5 | od -An -tx1 | tr -d ' \n'
    exec 5<&-
}

check_answer() {
    local what=$1 wanted=$2 got
    shift 2
    got=$(ask "$@")
    [ "$got" = "$wanted" ] && pass "$what: answer '${got}'" ||
        fail "$what: answer '${got}', not '${wanted}'"
}

start_face s --serial --line 19200,O,7
wait_for 30 test -c "$acm" && pass "cdc_acm bound: $acm" || fail "no $acm"
check_answer "a host at 9600,N,8" "" 9600 -parenb cs8
check_answer "a host at 19200,E,7" "" 19200 parenb -parodd cs7
check_answer "a host at 19200,O,8" "" 19200 parenb parodd cs8
check_answer "a host at 19200,O,7" "11" 19200 parenb parodd cs7

# The printer follows a "<br...>" it hears, and is heard at the new settings only.
stty -F "$acm" raw -echo 19200 parenb parodd cs7 && printf '<br9600,N,8>' >"$acm"
check_answer "after <br9600,N,8>, a host at 19200,O,7" "" 19200 parenb parodd cs7
check_answer "after <br9600,N,8>, a host at 9600,N,8" "11" 9600 -parenb cs8

# sercon runs 8N1: at 9600,N,8 the printer answers; after "<br19200,O,7>" it does not.
menu_c="Choose Read/Write Function"
start_tool c env ZARVO_COM1="$acm" "$BIN/sercon"
expect c 30 1 "$menu_c"
pass_menu c '2\n1\n1\n<S1>\n'
pass_menu c '1\n1\n'
expect c 1 1 "The buffer contains 1 Byte(s)."
expect c 1 1 "Hexadecimal Response = 11 "
pass_menu c '2\n1\n1\n<br19200,O,7>\n'
pass_menu c '2\n1\n1\n<S1>\n'
pass_menu c '1\n1\n'
expect c 1 1 "Nothing was read from port COM1:"

# The adapter goes during a read: the read ends, and the next pass finds no port. The bound
# only tells a hang from an end: the emulated machine on a loaded host can be seconds late.
control s "paper ready"
began=$(now_cs)
say c '1\n1\n'
sleep 0.3
control s unplug
expect c 10 2 "Nothing was read from port COM1:"
elapsed=$(($(now_cs) - began))
passes_c=$((passes_c + 1))
expect c 10 $passes_c "$menu_c"
[ "$elapsed" -lt 1000 ] && pass "the read ended $elapsed cs after it began (bound 1000 cs)" ||
    fail "the read ended only after $elapsed cs (its time-out is 133 cs)"
pass_menu c '1\n1\n'
expect c 1 1 "Printer not found on port COM1:"
say c '99\n'
end_tool c 20
control s plug
wait_for 30 test -c "$acm" && pass "$acm back after the plug" || fail "no $acm after the plug"

# The adapter goes during a 32 KiB send that the printer stopped taking: the write that waits
# fails at once with the reason, the send stops there, and the next pass finds no port.
mkdir "$work/run" && cd "$work/run"
yes 'ZARVO HP TEST FILE 0123456789 abcdefghijklmnopqrstuvwxyz' | head -c 32768 >hp_id.prn
control s "hold on"
start_tool d env ZARVO_COM1="$acm" "$BIN/sercon"
menu_d=$menu_c
expect d 30 1 "$menu_d"
# Each piece may wait 1330 ms for room, so the unplug comes as soon as the send has begun.
received_beyond() { [ "$(stat -c %s "$work/s.received")" -gt "$1" ]; }
start=$(stat -c %s "$work/s.received")
say d '2\n1\n4\n'
wait_for 10 received_beyond "$start" || fail "the send did not begin"
control s unplug
began=$(now_cs)
expect d 10 1 "hp_id.prn: "
elapsed=$(($(now_cs) - began))
[ "$elapsed" -lt 200 ] && pass "the send stopped $elapsed cs after the unplug" ||
    fail "the send stopped only $elapsed cs after the unplug (a piece's write bound is 1330 ms)"
expect d 1 1 "of 32768 bytes sent; the printer took no more, so the rest was not sent."
passes_d=2
expect d 10 2 "$menu_d"
# The tty hears of the unplug when the host's hub work has run, which under emulation can
# come after the waiting piece's 1330 ms: then that piece reports its time-out, and the next
# write meets the gone device. Either way the reason is told, and the pass after the device
# failure finds no port.
if has_said d 1 "COM1: cannot write $acm: "; then
    pass "d says the device went during the send"
elif has_said d 1 "within the write time-out of 1330 ms"; then
    pass "d says the piece waiting at the unplug timed out; the next write meets the unplug"
    pass_menu d '2\n1\n1\n<S1>\n'
    expect d 1 1 "COM1: cannot write $acm: "
else
    fail "d did not say why the send stopped; the end of its output:"
    tail -n 30 "$work/d.log"
fi
pass_menu d '2\n1\n1\n<S1>\n'
expect d 1 1 "Could not open COM1:"
say d '99\n'
end_tool d 20
control s "hold off"
control s plug
wait_for 30 test -c "$acm" && pass "$acm back after the plug" || fail "no $acm after the plug"

# tester_run BUILD FUNCTION COMMAND WHAT: one test function of the serial testers' test for
# one build, on a freshly plugged adapter whose printer first carried out COMMAND.
tester_run() {
    control s unplug
    control s "$3"
    control s plug
    wait_for 30 test -c "$acm"
    if ZARVO_COM1=$acm ZARVO_COM2=$acm ZARVO_RECORD="$work/s.received" \
        ZARVO_GADGET_CONTROL="$work/s.control" QT_QPA_PLATFORM=offscreen timeout 120 \
        "$TESTER_TEST" "$2:$1"; then
        pass "$1 $4"
    else
        fail "$1: the checks above"
    fi
}

# sertester2 and sertester1 (offscreen) against the printer at 19200,O,7; then the adapter
# goes during a send the printer stopped taking.
if [ -n "$TESTER_TEST" ]; then
    for build in "sertester2, COM1" "sertester1, COM2"; do
        tester_run "$build" searchStopsAtThePrintersSettings "line 19200,O,7" \
            "finds 19200,O,7 and changes the baud on both sides"
    done
    for build in "sertester2, COM1" "sertester1, COM2"; do
        tester_run "$build" unplugDuringASend "hold on" "tells the unplug during a send and stops it"
        control s "hold off"
    done
fi
finish

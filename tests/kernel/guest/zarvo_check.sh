#!/usr/bin/env bash
# Inside the test machine: zarvo against the gadget face through the kernel's own drivers.
# The printer function: status over usbfs and, through usblp, the parallel status lines
# (LPGETSTATUS); watch telling the unplug and the plug from the kernel's events. Then the
# serial function through cdc_acm: find-line finding the printer's 19200,O,7 with real parity,
# status at those settings, and watch telling the adapter's unplug and plug.
#   zarvo_check.sh BIN_DIR
BIN=$1
source "$(dirname "$0")/gadget_lib.sh"
load_modules dummy_hcd libcomposite usb_f_printer usb_f_fs cdc_acm
zarvo=$BIN/zarvo

# said_status WHAT WANTED_STATUS WANTED_LINE ARGS...: zarvo status ARGS says the line and ends
# with the status.
said_status() {
    local what=$1 wanted_status=$2 wanted_line=$3 got status=0
    shift 3
    got=$(timeout 30 "$zarvo" status "$@" 2>"$work/status.err") || status=$?
    if [ "$got" = "$wanted_line" ] && [ "$status" -eq "$wanted_status" ]; then
        pass "$what: \"$got\", status $status"
    else
        fail "$what: \"$got\", status $status (wanted \"$wanted_line\", status $wanted_status);" \
            "standard error: $(cat "$work/status.err")"
    fi
}

# watch_lines NAME COUNT TEXT: the watch NAME has printed TEXT at least COUNT times.
watch_lines() { [ "$(grep -cF -- "$3" "$work/$1.log")" -ge "$2" ]; }

# told_within NAME SECONDS COUNT TEXT: the watch prints TEXT (COUNT times in all) within SECONDS;
# says how long it took, in hundredths.
told_within() {
    local began elapsed
    began=$(now_cs)
    if wait_for "$2" watch_lines "$1" "$3" "$4"; then
        elapsed=$(($(now_cs) - began))
        pass "$1 told \"$4\" $elapsed cs after the change"
    else
        fail "$1 did not tell \"$4\" within $2 s; its output:"
        cat "$work/$1.log"
    fi
}

# --- The printer function: usbfs and usblp.
start_face p --printer --serial-number ZV00123407 --product 0x0102
wait_for 30 grep -q "host configured" "$work/p.out" || fail "the host never configured the printer"

# A watch asking the printer while no driver holds it, then usblp bound to it: each question
# still takes the printer from usblp and gives it back (the printer stays ready, never in-use).
start_tool d "$zarvo" watch usb:ZV00123407 --interval 500
told_within d 30 1 "usb:ZV00123407: ready (Printer Ready)"
load_modules usblp
wait_for 10 test -e /dev/usb/lp0 || fail "usblp did not bind the printer"
sleep 3 # six rounds with usblp there
wait_for 10 test -e /dev/usb/lp0 && pass "usblp has the printer back after the watch's rounds" ||
    fail "usblp lost the printer to the watch"
kill -TERM "$tool_d"
end_tool d 10
[ "$(grep -c "ZV00123407" "$work/d.log")" -eq 1 ] &&
    pass "the watch said ready once: usblp's coming changed nothing" ||
    fail "the watch's lines after usblp came: $(cat "$work/d.log")"
wait_for 10 test -e /dev/usb/lp0 && pass "usblp bound: /dev/usb/lp0" || fail "no /dev/usb/lp0"

said_status "usb, paper in" 0 "usb:ZV00123407: ready (Printer Ready)" usb:ZV00123407
said_status "the parallel node, paper in" 0 "/dev/usb/lp0: ready (X-On)" /dev/usb/lp0
control p "paper out"
said_status "usb, paper out" 2 "usb: out-of-paper (Printer Out of Paper)" usb
said_status "usblp's status lines, paper out" 2 "/dev/usb/lp0: out-of-paper (paper out)" \
    /dev/usb/lp0
control p "paper jam"
said_status "usb, jammed" 2 "usb:ZV00123407: jammed (Printer Paper Jammed)" usb:ZV00123407
control p "paper ready"

# The rounds are a minute apart: an unplugged or a ready line within seconds of the change
# comes from the kernel's events, not from a round.
start_tool w "$zarvo" watch usb:ZV00123407 --interval 60000
told_within w 30 1 "usb:ZV00123407: ready (Printer Ready)"
control p unplug
told_within w 5 1 "usb:ZV00123407: unplugged (the device went away)"
control p plug
told_within w 30 2 "usb:ZV00123407: ready (Printer Ready)"
kill -TERM "$tool_w"
end_tool w 10
wait_for 10 test -e /dev/usb/lp0 || fail "no /dev/usb/lp0 after the plug"
stop_faces

# --- The serial function through cdc_acm, the printer at 19200,O,7.
acm=/dev/ttyACM0
start_face s --serial --line 19200,O,7
wait_for 30 test -c "$acm" && pass "cdc_acm bound: $acm" || fail "no $acm"

found=$(timeout 60 "$zarvo" find-line "$acm" 2>"$work/find.err")
status=$?
[ "$found" = "19200,O,7" ] && [ "$status" -eq 0 ] &&
    pass "find-line found \"$found\" through cdc_acm" ||
    fail "find-line said \"$found\", status $status; standard error: $(cat "$work/find.err")"

said_status "serial at 9600,N,8" 2 "$acm: no-answer (no reply to <S1>)" "$acm"
said_status "serial at 19200,O,7" 0 "$acm: ready (X-On)" "$acm" --line 19200,O,7
control s "paper out"
said_status "serial at 19200,O,7, paper out" 2 "$acm: out-of-paper (Out of Tickets)" \
    "$acm" --line 19200,O,7
control s "paper ready"

start_tool a "$zarvo" watch "$acm" --line 19200,O,7 --interval 60000
told_within a 30 1 "$acm: ready (X-On)"
control s unplug
told_within a 5 1 "$acm: unplugged (the device went away)"
control s plug
told_within a 30 2 "$acm: ready (X-On)"
kill -TERM "$tool_a"
end_tool a 10
finish

#!/usr/bin/env bash
# The virtual printer's usb command as a user meets it: the program's exit status comes back,
# the program sees the emulated bus, and bad command lines say why and exit 2.
set -u
vp=$1
failures=0
check() { # name expected actual
    if [ "$2" = "$3" ]; then echo "ok: $1"; else echo "FAILED: $1: expected $2, got $3"; failures=$((failures + 1)); fi
}

"$vp" usb -- sh -c 'exit 3' </dev/null >/dev/null 2>&1
check "exit status of the program" 3 $?

"$vp" usb -- sh -c 'kill -TERM $$' </dev/null >/dev/null 2>&1
check "program ended by a signal" 143 $?

# A closed terminal (SIGHUP) ends the face as SIGTERM does: its program is ended and waited for.
for signal in TERM HUP; do
    said=$(mktemp)
    "$vp" usb -- sh -c 'echo $$; exec sleep 60' </dev/null >"$said" 2>/dev/null &
    face=$!
    for _ in $(seq 100); do [ -s "$said" ] && break; sleep 0.1; done
    program=$(cat "$said"); rm -f "$said"
    kill -"$signal" "$face"
    wait "$face"
    check "SIG$signal ends the face with its program's end" 143 $?
    kill -0 "$program" 2>/dev/null
    check "SIG$signal leaves no program behind" 1 $?
done

out=$("$vp" usb --printers 2 -- sh -c 'ls /sys/bus/usb/devices; test -c /dev/bus/usb/001/003 && echo node' </dev/null 2>/dev/null)
check "devices and nodes the program sees" "1-1 1-1:1.0 1-2 1-2:1.0 node" "$(echo $out)"

out=$("$vp" usb --printers 0 -- sh -c 'echo "$ZARVO_VIRTUAL_USB_CONTROL"' </dev/null 2>/dev/null)
[ -n "$out" ] && [ ! -e "$out" ]
check "control socket named, and gone afterwards" 0 $?

err=$("$vp" usb -- /nonexistent/program </dev/null 2>&1 >/dev/null)
check "a program that cannot be started" 127 $?
case $err in "zarvo-virtual-printer usb: cannot run /nonexistent/program"*) ;; *) echo "FAILED: no reason for the program not started"; failures=$((failures + 1)) ;; esac

for bad in "--printers 201 -- true" "--paper wet -- true" "--bogus -- true" "--printers 1"; do
    # shellcheck disable=SC2086
    err=$("$vp" usb $bad </dev/null 2>&1 >/dev/null)
    rc=$?
    check "refuses: $bad" 2 $rc
    case $err in "zarvo-virtual-printer usb: "*) ;; *) echo "FAILED: no message for: $bad"; failures=$((failures + 1)) ;; esac
done

help=$("$vp" usb --help </dev/null)
check "help on standard output" 0 $?
case $help in "Usage: zarvo-virtual-printer usb "*) ;; *) echo "FAILED: help text"; failures=$((failures + 1)) ;; esac

exit $((failures > 0))

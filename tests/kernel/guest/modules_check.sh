#!/usr/bin/env bash
# Inside the test machine: the gadget face says what is missing while the gadget modules are
# not loaded, every module the gadget tests need loads, and dummy_hcd gives the gadget
# framework its device controller.
#   modules_check.sh BIN_DIR
set -u
face=$1/zarvo-virtual-printer
status=0

# face_says TEXT OPTIONS...: the face fails with status 1 and TEXT on standard error.
face_says() {
    local text=$1 code=0 said
    shift
    said=$(timeout 30 "$face" gadget "$@" 2>&1 >/dev/null) || code=$?
    if [ "$code" -eq 1 ] && [[ "$said" == *"$text"* ]]; then
        echo "ok: without it the face says: $said"
    else
        echo "FAIL: the face ended with $code and said \"$said\", not \"$text\""
        status=1
    fi
}

face_says 'no USB gadget support at /sys/kernel/config/usb_gadget: load it with "modprobe libcomposite"' --printer
modprobe libcomposite
face_says 'this machine has no USB device controller (/sys/class/udc is empty)' --printer

for module in dummy_hcd libcomposite usb_f_printer usb_f_fs usblp cdc_acm; do
    if modprobe "$module"; then
        echo "ok: loaded $module"
    else
        echo "FAIL: cannot load $module"
        status=1
    fi
done
if [ -e /sys/class/udc/dummy_udc.0 ]; then
    echo "ok: device controller dummy_udc.0 present"
else
    echo "FAIL: no dummy_udc.0 in /sys/class/udc"
    status=1
fi
face_says 'no USB device controller named dummy_udc.7 (see /sys/class/udc)' --printer --udc dummy_udc.7
# Two printers need two controllers; the gadget made for the first goes again.
face_says '--gadgets 2 needs 2 device controllers from dummy_udc.0 on' --printer --gadgets 2
left=$(ls /sys/kernel/config/usb_gadget)
[ -z "$left" ] || { echo "FAIL: gadgets left after a refused --gadgets 2: $left"; status=1; }

# dummy_hcd gives 32 controllers at most, but the kernel's printer function makes only four
# printers: the fifth is refused with that reason, and the four made before it go again.
rmmod dummy_hcd && modprobe dummy_hcd num=5 || { echo "FAIL: cannot load dummy_hcd num=5"; status=1; }
face_says 'makes at most 4 printers at a time' --printer --gadgets 5
left=$(ls /sys/kernel/config/usb_gadget)
[ -z "$left" ] || { echo "FAIL: gadgets left after a refused fifth printer: $left"; status=1; }
rmmod dummy_hcd && modprobe dummy_hcd || { echo "FAIL: cannot load dummy_hcd again"; status=1; }

# A gadget of that name already there is not taken over, and is left alone.
mkdir /sys/kernel/config/usb_gadget/taken
face_says 'a gadget named taken exists already' --printer --name taken
[ -d /sys/kernel/config/usb_gadget/taken ] || { echo "FAIL: the face removed a gadget not its own"; status=1; }
rmdir /sys/kernel/config/usb_gadget/taken

# The face removes its gadget when it ends on SIGTERM. While it runs, a second printer face
# is refused with the reason: Debian 12's libusbgx knows no printer function.
"$face" gadget --printer --name ends >/tmp/ends.out 2>&1 &
for _ in $(seq 100); do grep -q '^gadget ends on' /tmp/ends.out && break; sleep 0.1; done
face_says 'the printer of ends, of the virtual printer process' --serial --name second
face_says 'still running: run one at a time' --serial --name second
kill -TERM $!
wait $!
if [ -e /sys/kernel/config/usb_gadget/ends ]; then
    echo "FAIL: the gadget is still there after SIGTERM"
    status=1
else
    echo "ok: the gadget is gone after SIGTERM"
fi
# With a program the face runs it once the gadget is up, ends with its exit status, and
# removes the gadget.
code=0
"$face" gadget --printer --name runs -- sh -c 'test -d /sys/kernel/config/usb_gadget/runs && exit 7' \
    >/dev/null 2>&1 || code=$?
if [ "$code" -eq 7 ] && [ ! -e /sys/kernel/config/usb_gadget/runs ]; then
    echo "ok: the program ran with the gadget up, its status 7 came back, the gadget is gone"
else
    echo "FAIL: the face with a program ended with $code"
    status=1
fi

# A closed terminal (SIGHUP) ends the face as SIGTERM does: the gadget goes.
"$face" gadget --printer --name hangs-up >/tmp/hup.out 2>&1 &
for _ in $(seq 100); do grep -q '^gadget hangs-up on' /tmp/hup.out && break; sleep 0.1; done
kill -HUP $!
wait $!
code=$?
if [ "$code" -eq 0 ] && [ ! -e /sys/kernel/config/usb_gadget/hangs-up ]; then
    echo "ok: the gadget is gone after SIGHUP"
else
    echo "FAIL: after SIGHUP the face ended with $code: $(ls /sys/kernel/config/usb_gadget)"
    status=1
fi

# What a killed face left (its gadget, the serial function's FunctionFS mount) the next face
# removes, and says so.
for functions in --printer --serial; do
    "$face" gadget $functions --name killed >/tmp/killed.out 2>&1 &
    for _ in $(seq 100); do grep -q '^gadget killed on' /tmp/killed.out && break; sleep 0.1; done
    kill -KILL $!
    wait $! 2>/dev/null
    [ -d /sys/kernel/config/usb_gadget/killed ] || { echo "FAIL: no gadget left to remove"; status=1; }
    said=$("$face" gadget --printer --name after -- true 2>&1 >/dev/null)
    code=$?
    if [ "$code" -eq 0 ] && [ ! -e /sys/kernel/config/usb_gadget/killed ] &&
        [[ "$said" == *"removed the gadget killed, left behind by the virtual printer process"* ]] &&
        ! grep -q ' /run/zarvo-ffs-killed ' /proc/self/mountinfo; then
        echo "ok: a killed $functions face's gadget is removed by the next face"
    else
        echo "FAIL: after a killed $functions face the next ended with $code and said: $said"
        status=1
    fi
done

# A gadget with a printer function that no face claims is not removed, but named with the
# commands that remove it; they do.
gadget=/sys/kernel/config/usb_gadget/by-hand
mkdir -p $gadget/functions/printer.by-hand $gadget/configs/c.1
ln -s $gadget/functions/printer.by-hand $gadget/configs/c.1/
said=$(timeout 30 "$face" gadget --printer --name after 2>&1 >/dev/null)
commands=${said##*remove it with: }
commands=${commands%)}
if [ -d $gadget ] && [[ "$said" == *"the printer of by-hand, which no running virtual printer claims"* ]] &&
    sh -c "$commands" && [ ! -e $gadget ]; then
    echo "ok: a gadget nobody claims is named with the commands that remove it: $commands"
else
    echo "FAIL: for a gadget made by hand the face said: $said"
    status=1
fi

# The program of a face run through sudo runs as the user who called sudo, or as --user.
for run in "env SUDO_UID=65534 SUDO_GID=65534 $face gadget --printer --name sudo" \
           "$face gadget --printer --name user --user nobody"; do
    said=$($run -- sh -c 'echo "$(id -u):$(id -g) $USER $HOME"' 2>/dev/null | tail -n1)
    if [ "$said" = "65534:65534 nobody /nonexistent" ]; then
        echo "ok: the program ran as nobody: $run"
    else
        echo "FAIL: the program of \"$run\" said \"$said\""
        status=1
    fi
done
exit $status

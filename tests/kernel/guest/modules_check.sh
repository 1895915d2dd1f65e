#!/usr/bin/env bash
# Inside the test machine: every kernel module the gadget tests need loads, and dummy_hcd
# gives the gadget framework its device controllers.
set -u
status=0
for module in dummy_hcd libcomposite usb_f_printer usb_f_fs usblp cdc_acm; do
    if modprobe "$module"; then
        echo "loaded $module"
    else
        echo "FAIL: cannot load $module"
        status=1
    fi
done
if [ -e /sys/class/udc/dummy_udc.0 ]; then
    echo "device controller dummy_udc.0 present"
else
    echo "FAIL: no dummy_udc.0 in /sys/class/udc"
    status=1
fi
[ -d /sys/kernel/config/usb_gadget ] || { echo "FAIL: no usb_gadget in configfs"; status=1; }
exit $status

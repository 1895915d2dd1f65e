#!/usr/bin/env bash
# Runs zarvo-kit's postinst and postrm, as they go into the package, with a stand-in udevadm
# that records its calls, inside a mount namespace whose /run either has udev's folder or not.
#
#   maintainer_scripts_test.sh CONTROL_DIR RULES_FILE
#
# CONTROL_DIR holds the scripts (the build's debian/zarvo-kit); RULES_FILE is the kit's udev
# rule, whose vendor id the scripts must name. The rules are reloaded, and the printers of that vendor told to apply them, only
# when the rule has just come (postinst configure) or gone (postrm remove), on the running
# system with udev; never under DPKG_ROOT (dpkg installing into another root); and a udevadm
# that fails never fails the package's install or removal.
set -uo pipefail

control=$1
vendor=$(sed -n 's/.*ATTR{idVendor}=="\([0-9a-f]*\)".*/\1/p' "$2")
[ -n "$vendor" ] || { echo "FAIL: no vendor id in $2"; exit 1; }
if ! unshare -m true 2>/dev/null; then
    echo "SKIP: no mount namespace can be made here (needs root)"
    exit 77
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zarvo-scripts-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin"
cat >"$scratch/bin/udevadm" <<'STUB'
#!/bin/sh
echo "$*" >>"$UDEVADM_CALLS"
exit "${UDEVADM_STATUS:-0}"
STUB
chmod +x "$scratch/bin/udevadm"

reload="control --reload-rules
trigger --action=change --subsystem-match=usb --attr-match=idVendor=$vendor"
failures=0

# script argument udev(yes|no) DPKG_ROOT udevadm-status expected-calls
cases=(
    "postinst|configure|yes||0|$reload"
    "postinst|configure|yes|/srv/root|0|"
    "postinst|configure|no||0|"
    "postinst|configure|yes||1|$reload"
    "postinst|abort-upgrade|yes||0|"
    "postrm|remove|yes||0|$reload"
    "postrm|remove|yes|/srv/root|0|"
    "postrm|remove|no||0|"
    "postrm|remove|yes||1|$reload"
    "postrm|purge|yes||0|"
    "postrm|upgrade|yes||0|"
)
for case in "${cases[@]}"; do
    IFS='|' read -r script argument udev dpkg_root status expected <<<"$case"
    expected=${case##*|} # the calls may hold several lines
    name="$script $argument (udev: $udev, DPKG_ROOT: ${dpkg_root:-unset}, udevadm status $status)"
    calls=$scratch/calls
    : >"$calls"
    env -i PATH="$scratch/bin:/usr/bin:/bin" UDEVADM_CALLS="$calls" UDEVADM_STATUS="$status" \
        ${dpkg_root:+DPKG_ROOT=$dpkg_root} \
        unshare -m sh -c '
            mount -t tmpfs zarvo-run /run || exit 90
            if [ "$1" = yes ]; then mkdir /run/udev; fi
            shift
            exec /bin/sh "$@"' sh "$udev" "$control/$script" "$argument" >"$scratch/out" 2>&1
    result=$?
    if [ $result -ne 0 ]; then
        echo "FAIL: $name ended with status $result"
        sed 's/^/    /' "$scratch/out"
        failures=$((failures + 1))
    elif [ "$(cat "$calls")" != "$expected" ]; then
        echo "FAIL: $name called udevadm as:"
        sed 's/^/    /' "$calls"
        echo "  and not as:"
        printf '%s\n' "$expected" | sed 's/^/    /'
        failures=$((failures + 1))
    else
        echo "ok: $name"
    fi
done

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"

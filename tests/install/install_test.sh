#!/usr/bin/env bash
# Installs the kit into a scratch folder and runs every installed program from there.
#
#   install_test.sh staged  BUILD SOURCE PROBE "PROGRAMS" "LIBRARIES"
#   install_test.sh package BUILD SOURCE PROBE "PROGRAMS" "LIBRARIES"
#
# staged:  cmake --install BUILD --prefix <scratch>/usr
# package: cpack builds the .deb, dpkg-deb -x unpacks it into <scratch>/root
# PROGRAMS (target names) and LIBRARIES (file names, libzarvo.so ...) are what this tree
# builds; any of the six programs not named is reported as skipped. PROBE is the window probe library preloaded into the windowed tools
# (empty when the tree builds none).
#
# The console tools must show their first menu and end with status 0; the windowed tools must
# show their main window under the offscreen platform and end cleanly when it is closed.
set -uo pipefail

mode=$1 build=$2 source=$3 probe=$4
read -r -a programs <<<"$5"
read -r -a libraries <<<"$6"
all_programs=(usbcon sercon parcon sertester2 sertester1 usbtester)
run_limit=120 # seconds for one program run; generous for sanitizer builds on a busy machine

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zarvo-install-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
pass() { echo "ok: $*"; }
built() {
    local p
    for p in "${programs[@]}" "${libraries[@]}"; do [ "$p" = "$1" ] && return 0; done
    return 1
}
# The text of a file, trailing line ends included.
text_of() {
    local t
    t=$(cat "$1"; printf x)
    printf '%s' "${t%x}"
}

# ---- install -----------------------------------------------------------------------------

case $mode in
staged)
    prefix=$scratch/usr
    if ! cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
        cat "$scratch/install.log"
        echo "FAIL: cmake --install"
        exit 1
    fi
    ;;
package)
    for tool in cpack dpkg-deb dpkg-shlibdeps; do
        if ! command -v $tool >/dev/null; then
            echo "SKIP: $tool is missing (setup.sh installs dpkg-dev)"
            exit 77
        fi
    done
    if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/pkg" \
        >"$scratch/cpack.log" 2>&1; then
        cat "$scratch/cpack.log"
        echo "FAIL: cpack -G DEB"
        exit 1
    fi
    deb=$(ls "$scratch"/pkg/*.deb 2>/dev/null | head -n 1)
    [ -n "$deb" ] || { echo "FAIL: cpack made no .deb"; exit 1; }
    echo "package: $(basename "$deb")"
    depends=$(dpkg-deb -f "$deb" Depends)
    echo "Depends: $depends"
    # What the dependencies must name, for what this tree builds.
    needs=()
    if [ ${#libraries[@]} -gt 0 ]; then needs+=(libusb-1.0-0); fi
    if built sertester2 || built sertester1 || built usbtester; then
        needs+=(libqt6widgets6)
    fi
    if built sertester2 || built sertester1; then needs+=(libqt6serialport6); fi
    for need in "${needs[@]}"; do
        if [[ ",$depends," =~ [,\ ]$need[\ ,\(] ]]; then
            pass "package depends on $need"
        else
            fail "package does not depend on $need"
        fi
    done
    if dpkg-deb -x "$deb" "$scratch/root"; then
        prefix=$scratch/root/usr
    else
        echo "FAIL: dpkg-deb -x"
        exit 1
    fi
    ;;
*)
    echo "usage: install_test.sh staged|package BUILD SOURCE PROBE PROGRAMS LIBRARIES"
    exit 2
    ;;
esac

for p in "${all_programs[@]}"; do
    built "$p" || echo "SKIP: $p is not built in this tree yet"
done

# ---- layout ------------------------------------------------------------------------------

same_file() { # installed source what
    if [ -f "$1" ] && cmp -s "$1" "$2"; then pass "$3"; else fail "$3 ($1)"; fi
}

for file in hp_id.prn zts_test.txt; do
    same_file "$prefix/share/zarvo-kit/$file" "$source/data/$file" "share/zarvo-kit/$file"
done

# The folder the installed run path of a program leads to, $ORIGIN expanded; fails on an
# empty entry, which the loader would read as the current directory.
run_path_folder() { # binary
    local real entries entry folder=""
    real=$(readlink -f "$1")
    entries=$(readelf -d "$real" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
    IFS=: read -r -a entries <<<"$entries:" # the extra ':' keeps a trailing empty entry
    for entry in "${entries[@]}"; do
        [ -n "$entry" ] || { fail "$(basename "$1") has an empty run path entry"; continue; }
        entry=${entry//\$ORIGIN/$(dirname "$real")}
        entry=${entry//\$\{ORIGIN\}/$(dirname "$real")}
        [ -z "$folder" ] && [ -d "$entry" ] && folder=$(readlink -f "$entry")
    done
    printf '%s' "$folder"
}

check_links_stay_inside() { # binary
    local deps folder library
    deps=$(ldd "$1" 2>&1)
    if grep -q 'not found' <<<"$deps"; then
        fail "$(basename "$1") misses libraries: $(grep 'not found' <<<"$deps" | tr -s ' \t' ' ')"
    fi
    if grep 'libzarvo' <<<"$deps" | grep -vq "$prefix/"; then
        fail "$(basename "$1") takes a USB library from outside the installed tree"
    fi
    # usbcon and usbtester load their library by name, through the run path.
    case $(basename "$1") in usbcon | usbtester) ;; *) return 0 ;; esac
    folder=$(run_path_folder "$1")
    for library in "${libraries[@]}"; do
        if [ "$folder" != "$(readlink -f "$prefix/lib")" ] || [ ! -f "$folder/$library" ]; then
            fail "the run path of $(basename "$1") does not lead to lib/$library"
        fi
    done
}

for program in "${programs[@]}"; do
    case $program in
    sertester2 | sertester1 | usbtester)
        real=$prefix/lib/zarvo-kit/$program
        [ -x "$real" ] && pass "lib/zarvo-kit/$program" || fail "no lib/zarvo-kit/$program"
        if [ -L "$prefix/bin/$program" ] &&
            [ "$(readlink -f "$prefix/bin/$program")" = "$(readlink -f "$real")" ]; then
            pass "bin/$program links to the program folder"
        else
            fail "bin/$program is no link to lib/zarvo-kit/$program"
        fi
        # The program reads its data files from the folder of its executable.
        for file in hp_id.prn zts_test.txt; do
            same_file "$(dirname "$(readlink -f "$prefix/bin/$program")")/$file" \
                "$source/data/$file" "$file beside $program"
        done
        desktop=$prefix/share/applications/$program.desktop
        if [ -f "$desktop" ] && grep -qx "Exec=$program" "$desktop" &&
            grep -qx "Icon=zarvo-printer-tester" "$desktop"; then
            pass "$program.desktop"
        else
            fail "$program.desktop missing or not naming $program and its icon"
        fi
        if command -v desktop-file-validate >/dev/null; then
            desktop-file-validate "$desktop" || fail "$program.desktop does not validate"
        fi
        check_links_stay_inside "$real"
        ;;
    *)
        [ -x "$prefix/bin/$program" ] && pass "bin/$program" || fail "no bin/$program"
        check_links_stay_inside "$prefix/bin/$program"
        ;;
    esac
done

icon=$prefix/share/icons/hicolor/scalable/apps/zarvo-printer-tester.svg
if built sertester2 || built sertester1 || built usbtester; then
    if [ -f "$icon" ] && { ! command -v xmllint >/dev/null || xmllint --noout "$icon"; }; then
        pass "icon"
    else
        fail "icon missing or not well-formed"
    fi
fi

for library in "${libraries[@]}"; do
    [ -f "$prefix/lib/$library" ] && pass "lib/$library" || fail "no lib/$library"
done
if [ ${#libraries[@]} -gt 0 ]; then
    for header in "$source"/platform/usb/include/zarvo/*.h; do
        same_file "$prefix/include/zarvo/$(basename "$header")" "$header" \
            "include/zarvo/$(basename "$header")"
    done
fi

for rule in "$source"/packaging/udev/*.rules; do
    [ -e "$rule" ] || continue
    same_file "$prefix/lib/udev/rules.d/$(basename "$rule")" "$rule" "udev rule"
done

man_programs=()
for program in usbcon sercon parcon; do built "$program" && man_programs+=("$program"); done
[ -x "$prefix/bin/zarvo-virtual-printer" ] && man_programs+=(zarvo-virtual-printer)
for program in "${man_programs[@]}"; do
    page=$prefix/share/man/man1/$program.1.gz
    if [ ! -f "$page" ]; then
        fail "no manual page for $program"
        continue
    fi
    warnings=$(zcat "$page" | groff -man -ww -z 2>&1)
    [ -z "$warnings" ] || fail "$program.1 renders with warnings: $warnings"
    sections=(NAME SYNOPSIS DESCRIPTION)
    [ "$program" = zarvo-virtual-printer ] ||
        sections+=(ENVIRONMENT FILES "EXIT STATUS" EXAMPLES)
    missing_sections=0
    for section in "${sections[@]}"; do
        if ! zcat "$page" | grep -qx "\.SH \"\?$section\"\?"; then
            fail "$program.1 has no $section"
            missing_sections=1
        fi
    done
    [ -n "$warnings" ] || [ $missing_sections -ne 0 ] || pass "manual page $program.1"
done

# ---- the programs run from the installed tree ----------------------------------------------

vp=$prefix/bin/zarvo-virtual-printer
vp_usb=no
if [ -x "$vp" ]; then
    pass "bin/zarvo-virtual-printer"
    check_links_stay_inside "$vp"
    if "$vp" --help | grep -q '^ *usb '; then
        vp_usb=yes
    else
        echo "note: the virtual printer has no usb face yet; the USB tools run without one"
    fi
else
    echo "note: no zarvo-virtual-printer installed; the programs run without one"
fi

# run_program NAME INPUT COMMAND...: runs in share/zarvo-kit, as the manual pages tell;
# leaves standard output in $out and standard error in $scratch/NAME.err.
run_program() {
    local name=$1 input=$2
    shift 2
    (cd "$prefix/share/zarvo-kit" &&
        printf '%b' "$input" | timeout -k 5 $run_limit "$@") \
        >"$scratch/$name.out" 2>"$scratch/$name.err"
    status=$?
    out=$(text_of "$scratch/$name.out")
}
ran_cleanly() { # name what
    if [ "$status" -ne 0 ]; then
        fail "$1: $2 ended with status $status"
        sed 's/^/    /' "$scratch/$1.err" | tail -n 30
        return 1
    fi
    if grep -qE 'ERROR: AddressSanitizer|runtime error:' "$scratch/$1.err"; then
        fail "$1: $2 reported a sanitizer error"
        sed 's/^/    /' "$scratch/$1.err" | tail -n 30
        return 1
    fi
    return 0
}
expect_in_output() { # name what text
    if [[ "$out" == *"$3"* ]]; then
        pass "$1: $2"
    else
        fail "$1: $2 did not appear; the output was:"
        printf '%s\n' "$out" | sed 's/^/    /' | tail -n 30
    fi
}

port_menu_start() { # banner rule
    printf '%s\n%s\n\n\nChoose Read/Write Function\n==========================\n' "$1" "$2"
    printf ' 1. Read from port\n 2. Write to port\n99. Exit\n\nChoose function: '
}

for program in "${programs[@]}"; do
    case $program in
    sercon | parcon)
        if [ "$program" = sercon ]; then
            expected=$(port_menu_start \
                "Sample program to read/write from/to serial port Zarvo printers" \
                "$(printf '=%.0s' {1..62})"; printf x)
        else
            expected=$(port_menu_start \
                "Sample program to read/write from/to parallel port Zarvo printers" \
                "$(printf '=%.0s' {1..64})"; printf x)
        fi
        expected=${expected%x}
        run_program "$program" '99\n' "$prefix/bin/$program"
        if ran_cleanly "$program" "the menu"; then
            if [[ "$out" == "$expected"* ]]; then
                pass "$program shows its banner and first menu"
            else
                fail "$program: first screen differs; it was:"
                printf '%s\n' "$out" | sed 's/^/    /'
            fi
        fi
        ;;
    usbcon)
        if [ $vp_usb = yes ]; then
            run_program usbcon '99\n\n' "$vp" usb -- "$prefix/bin/usbcon"
            if ran_cleanly usbcon "the menu on the virtual USB printer"; then
                expect_in_output usbcon "main menu" "$(printf '\n\nCurrent Zarvo USB Printer Serial Number: ')"
                expect_in_output usbcon "main menu choices" \
                    "$(printf ' 1. Read from printer.\n 2. Write to printer.\n')"
                expect_in_output usbcon "exit prompt" "$(printf '\nPress Enter Key to continue...')"
            fi
        else
            run_program usbcon '\n' "$prefix/bin/usbcon"
            if ran_cleanly usbcon "the start without a printer"; then
                expect_in_output usbcon "no-printer message" \
                    "$(printf '\nUnable to locate a Zarvo USB printer....')"
                expect_in_output usbcon "exit prompt" "$(printf '\nPress Enter Key to continue...')"
            fi
        fi
        ;;
    sertester2 | sertester1 | usbtester)
        [ -n "$probe" ] || { fail "$program: no window probe"; continue; }
        case $program in
        sertester2) title="Zarvo Systems Serial Printer Port Tester V 2.0" face=(serial --as COM1) ;;
        sertester1) title="Serial Port Tester" face=(serial --as COM2) ;;
        usbtester) title="Zarvo Systems USB Printer Test Tool V 3.0" face=(usb) ;;
        esac
        # The probe goes into the program alone, after any preload of the virtual printer.
        with_probe=(sh -c 'export LD_PRELOAD="${LD_PRELOAD:+$LD_PRELOAD:}$0"; exec "$@"'
            "$probe" "$prefix/bin/$program")
        if [ -x "$vp" ] && { [ "${face[0]}" = serial ] || [ $vp_usb = yes ]; }; then
            run_program "$program" '' env ZARVO_PROBE_TITLE="$title" "$vp" "${face[@]}" -- \
                "${with_probe[@]}"
        else
            run_program "$program" '' env ZARVO_PROBE_TITLE="$title" "${with_probe[@]}"
        fi
        grep '^window-probe:' "$scratch/$program.err" | sed "s/^/    $program: /"
        if ran_cleanly "$program" "the window"; then
            if grep -qF "window-probe: main window \"$title\"" "$scratch/$program.err"; then
                pass "$program shows its main window \"$title\" and closes cleanly"
            else
                fail "$program ended without showing \"$title\""
                sed 's/^/    /' "$scratch/$program.err" | tail -n 30
            fi
        fi
        ;;
    esac
done

# The console tools find the HP test file in share/zarvo-kit and send it unchanged, and the
# virtual printer answers the test ticket's form feed: the README's walk-through, run from
# the installed tree.
if [ -x "$vp" ]; then
    for program in sercon parcon; do
        built $program || continue
        port=COM1
        [ $program = parcon ] && port=LPT1
        record=$scratch/$program.received
        # sercon: HP file, ticket, then read the answer; parcon: HP file only (it has no
        # read-back through a port it opened for writing).
        input='2\n1\n4\n2\n1\n3\n1\n1\n99\n'
        [ $program = parcon ] && input='2\n1\n4\n99\n'
        run_program $program-vp "$input" "$vp" serial --as $port --record "$record" -- \
            "$prefix/bin/$program"
        ran_cleanly $program-vp "the walk-through" || continue
        for wrong in "Unable to find hp_id.prn" "Could not open" "Printer not found"; do
            [[ "$out" != *"$wrong"* ]] || fail "$program on the virtual printer said \"$wrong\""
        done
        size=$(stat -c %s "$source/data/hp_id.prn")
        if cmp -s -n "$size" "$record" "$source/data/hp_id.prn"; then
            pass "$program sent share/zarvo-kit/hp_id.prn unchanged"
        else
            fail "$program did not send hp_id.prn unchanged to the virtual printer"
        fi
        if [ $program = sercon ]; then
            expect_in_output sercon "the printer's answer to the ticket" \
                "$(printf '\n\nThe buffer contains 1 Byte(s).')"
            expect_in_output sercon "the answer's value" "$(printf 'Hexadecimal Response = 6  \n')"
        fi
    done
fi

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed ($mode)"

#!/usr/bin/env bash
# Installs the kit into a scratch root and runs every installed program from there.
#
#   install_test.sh staged  BUILD SOURCE PROBE "PROGRAMS" "LIBRARIES"
#   install_test.sh package BUILD SOURCE PROBE "PROGRAMS" "LIBRARIES"
#
# staged:  DESTDIR=<scratch>/root cmake --install BUILD --prefix /usr/local, as from source
# package: cpack builds the .deb of every package, lintian checks them (any error or warning
#          fails), dpkg --root installs them into <scratch>/root without the -dev package,
#          the programs run from there; then the -dev package is installed and a program is
#          built against it; last every package is removed and purged, and nothing of them
#          may be left.
# PROGRAMS are the target names of the programs this tree builds; any of the six not named is
# reported as skipped. LIBRARIES are the USB libraries built, each as
# LINK:SONAME:FILE (libzarvo.so:libzarvo.so.1:libzarvo.so.1.0.0). PROBE is the window probe
# library preloaded into the windowed tools (empty when the tree builds none). The checks of
# what only the packages have are in package_checks.sh.
# The layout comes from the build (cmake/Install.cmake) through the environment:
# ZARVO_PROGRAM_DIR, ZARVO_LIBRARY_DIR, ZARVO_PRIVATE_LIBRARY_DIR (relative to the prefix),
# ZARVO_CONFIG_FILE (absolute), ZARVO_PACKAGES.
#
# The console tools must show their first menu and end with status 0; the windowed tools must
# show their main window under the offscreen platform and end cleanly when it is closed.
set -uo pipefail

mode=$1 build=$2 source=$3 probe=$4
read -r -a programs <<<"$5"
read -r -a library_triples <<<"$6"
read -r -a packages <<<"$ZARVO_PACKAGES"
program_dir=$ZARVO_PROGRAM_DIR library_dir=$ZARVO_LIBRARY_DIR
private_dir=$ZARVO_PRIVATE_LIBRARY_DIR config_file=$ZARVO_CONFIG_FILE
all_programs=(usbcon sercon parcon sertester2 sertester1 usbtester)
run_limit=120 # seconds for one program run; generous for sanitizer builds on a busy machine

libraries=() # the unversioned names the programs load
for triple in "${library_triples[@]}"; do libraries+=("${triple%%:*}"); done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zarvo-install-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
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
# Every file, link and folder under the root, but dpkg's own records.
root_contents() {
    (cd "$root" && find . -mindepth 1 -not -path './var/lib/dpkg*' \
        -not -path ./var/log/dpkg.log | LC_ALL=C sort)
}
# dpkg on the scratch root alone: its database and its log there, the maintainer scripts run
# outside a chroot with DPKG_ROOT set; under fakeroot when the test does not run as root.
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(fakeroot)
in_dpkg() {
    "${as_root[@]}" dpkg --root="$root" --log="$root/var/log/dpkg.log" \
        --force-script-chrootless "$@"
}

# The checks of what only the packages have.
. "$(dirname "$0")/package_checks.sh"

# ---- install -----------------------------------------------------------------------------

case $mode in
staged)
    prefix=$root/usr/local
    if ! DESTDIR=$root cmake --install "$build" --prefix /usr/local \
        >"$scratch/install.log" 2>&1; then
        cat "$scratch/install.log"
        echo "FAIL: cmake --install"
        exit 1
    fi
    ;;
package)
    tools=(cpack dpkg-deb dpkg-shlibdeps lintian)
    [ "$(id -u)" -eq 0 ] || tools+=(fakeroot)
    for tool in "${tools[@]}"; do
        if ! command -v $tool >/dev/null; then
            echo "SKIP: $tool is missing (setup.sh installs dpkg-dev, lintian and fakeroot)"
            exit 77
        fi
    done
    if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/pkg" \
        >"$scratch/cpack.log" 2>&1; then
        cat "$scratch/cpack.log"
        echo "FAIL: cpack -G DEB"
        exit 1
    fi
    find_packages
    check_package_files
    install_runtime_packages
    prefix=$root/usr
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

# The system's port map: a template of comments only, so that it maps nothing.
installed_config=$root$config_file
if [ -f "$installed_config" ]; then
    if grep -qvE '^(#.*)?$' "$installed_config"; then
        fail "$config_file holds more than comments: $(grep -vE '^(#.*)?$' "$installed_config")"
    else
        pass "$config_file is a commented template"
    fi
else
    fail "no $config_file"
fi

# The folders the installed run path of a program leads to, $ORIGIN expanded, one a line;
# fails on an empty entry, which the loader would read as the current directory.
run_path_folders() { # binary
    local real entries entry
    real=$(readlink -f "$1")
    entries=$(readelf -d "$real" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
    IFS=: read -r -a entries <<<"$entries:" # the extra ':' keeps a trailing empty entry
    for entry in "${entries[@]}"; do
        [ -n "$entry" ] || { fail "$(basename "$1") has an empty run path entry"; continue; }
        entry=${entry//\$ORIGIN/$(dirname "$real")}
        entry=${entry//\$\{ORIGIN\}/$(dirname "$real")}
        [ -d "$entry" ] && readlink -f "$entry"
    done
}

check_links_stay_inside() { # binary
    local deps folder library found
    deps=$(ldd "$1" 2>&1)
    if grep -q 'not found' <<<"$deps"; then
        fail "$(basename "$1") misses libraries: $(grep 'not found' <<<"$deps" | tr -s ' \t' ' ')"
    fi
    if grep 'libzarvo' <<<"$deps" | grep -vq "$prefix/"; then
        fail "$(basename "$1") takes a USB library from outside the installed tree"
    fi
    # usbcon and usbtester load their library by its unversioned name: the first folder of
    # their run path that exists must be the programs' own, which holds that name.
    case $(basename "$1") in usbcon | usbtester) ;; *) return 0 ;; esac
    folder=$(run_path_folders "$1" | head -n 1)
    for library in "${libraries[@]}"; do
        if [ "$folder" != "$(readlink -f "$prefix/$private_dir")" ] ||
            [ ! -f "$folder/$library" ]; then
            fail "the run path of $(basename "$1") does not lead to $private_dir/$library"
        fi
    done
}

for program in "${programs[@]}"; do
    case $program in
    sertester2 | sertester1 | usbtester)
        real=$prefix/$program_dir/$program
        [ -x "$real" ] && pass "$program_dir/$program" || fail "no $program_dir/$program"
        if [ -L "$prefix/bin/$program" ] &&
            [ "$(readlink -f "$prefix/bin/$program")" = "$(readlink -f "$real")" ]; then
            pass "bin/$program links to the program folder"
        else
            fail "bin/$program is no link to $program_dir/$program"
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

# Each library: the file with its version, the SONAME link, the SONAME inside, no execute
# bits; and the programs' own unversioned link to it.
for triple in "${library_triples[@]}"; do
    IFS=: read -r link soname file <<<"$triple"
    lib=$prefix/$library_dir
    if [ -f "$lib/$file" ] && [ ! -L "$lib/$file" ] && [ "$(readlink "$lib/$soname")" = "$file" ] &&
        readelf -d "$lib/$file" | grep -qF "Library soname: [$soname]"; then
        pass "$library_dir/$file with its SONAME $soname"
    else
        fail "$library_dir/$file with the SONAME link $soname is not installed as it should be"
    fi
    [ ! -x "$lib/$file" ] || fail "$library_dir/$file is executable"
    if [ "$(readlink -f "$prefix/$private_dir/$link")" = "$(readlink -f "$lib/$file")" ]; then
        pass "$private_dir/$link leads to $file"
    else
        fail "$private_dir/$link does not lead to $library_dir/$file"
    fi
done

# No installed program or library carries an empty run path entry, which the loader would
# read as the current folder.
elf_files=0
while IFS= read -r -d '' file; do
    [ "$(head -c 4 "$file")" = $'\x7fELF' ] || continue
    elf_files=$((elf_files + 1))
    run_path=$(readelf -d "$file" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p')
    if [ -n "$run_path" ] && tr ':' '\n' <<<"$run_path" | grep -qx ''; then
        fail "${file#"$prefix"/} has an empty run path entry: [$run_path]"
    fi
done < <(find "$prefix" -type f -print0)
[ "$elf_files" -gt 0 ] && pass "no empty run path entry in the $elf_files installed programs and libraries" ||
    fail "no installed program or library found"

for rule in "$source"/packaging/udev/*.rules; do
    [ -e "$rule" ] || continue
    same_file "$prefix/lib/udev/rules.d/$(basename "$rule")" "$rule" "udev rule"
done

man_programs=()
for program in "${all_programs[@]}"; do built "$program" && man_programs+=("$program"); done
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
    case $program in
    zarvo-virtual-printer) ;;
    sertester2 | sertester1 | usbtester) sections+=(OPTIONS ENVIRONMENT FILES "EXIT STATUS") ;;
    *) sections+=(ENVIRONMENT FILES "EXIT STATUS" EXAMPLES) ;;
    esac
    missing_sections=0
    for section in "${sections[@]}"; do
        if ! zcat "$page" | grep -qx "\.SH \"\?$section\"\?"; then
            fail "$program.1 has no $section"
            missing_sections=1
        fi
    done
    [ -n "$warnings" ] || [ $missing_sections -ne 0 ] || pass "manual page $program.1"
done
# The windowed tools' pages name the options and variables every one of them takes.
for program in sertester2 sertester1 usbtester; do
    built $program || continue
    page=$prefix/share/man/man1/$program.1.gz
    [ -f "$page" ] || continue
    words=(--log --help --version ZARVO_DEBUG)
    case $program in
    sertester*) words+=(--port --list-ports ZARVO_COM1 XDG_CONFIG_HOME /etc/zarvo-kit/ports.conf) ;;
    usbtester) words+=(ZARVO_USB_VENDOR) ;;
    esac
    text=$(zcat "$page" | sed 's/\\-/-/g')
    for word in "${words[@]}"; do
        [[ "$text" == *"$word"* ]] || fail "$program.1 does not name $word"
    done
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
# virtual printer answers the test ticket's form feed: the walk-through of docs/virtual-printer.md, run from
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

# ---- development files -------------------------------------------------------------------

# The headers, the unversioned links and zarvo.pc; a program built with pkg-config's flags
# compiles against the headers and links against both libraries.
check_development_files() { # installed prefix as the files name it
    local header pc cflags libs
    for header in "$source"/platform/usb/include/zarvo/*.h; do
        same_file "$prefix/include/zarvo/$(basename "$header")" "$header" \
            "include/zarvo/$(basename "$header")"
    done
    for triple in "${library_triples[@]}"; do
        IFS=: read -r link soname file <<<"$triple"
        [ "$(readlink "$prefix/$library_dir/$link")" = "$soname" ] &&
            pass "$library_dir/$link links to $soname" ||
            fail "$library_dir/$link is no link to $soname"
    done
    pc=$prefix/$library_dir/pkgconfig/zarvo.pc
    if [ ! -f "$pc" ]; then
        fail "no $library_dir/pkgconfig/zarvo.pc"
        return
    fi
    grep -qx "prefix=$1" "$pc" && pass "zarvo.pc names the prefix $1" ||
        fail "zarvo.pc does not name the prefix $1: $(grep '^prefix=' "$pc")"
    command -v pkg-config >/dev/null || return 0
    export PKG_CONFIG_SYSROOT_DIR=$root PKG_CONFIG_LIBDIR=$(dirname "$pc")
    cflags=$(pkg-config --cflags zarvo) libs=$(pkg-config --libs zarvo)
    unset PKG_CONFIG_SYSROOT_DIR PKG_CONFIG_LIBDIR
    printf '#include <zarvo/zarvo.h>\n#include <zarvo/zarvo_api.h>\n%s\n' \
        'int main(void) { return Get_Handle != 0 && USB_Find != 0 ? 0 : 1; }' >"$scratch/uses.c"
    if cc $cflags "$scratch/uses.c" -o "$scratch/uses" $libs >"$scratch/cc.log" 2>&1; then
        pass "a program builds with pkg-config's zarvo flags"
    else
        fail "a program does not build with pkg-config's zarvo flags ($cflags $libs):"
        sed 's/^/    /' "$scratch/cc.log"
    fi
    # The protocol's numbers stand on their own in strict C, for a program that compares a
    # status without loading a library.
    printf '#include <zarvo/protocol.h>\n%s\n' \
        'int main(void) { enum ZarvoStatus s = ZARVO_STATUS_READY; return s == 24 ? 0 : 1; }' \
        >"$scratch/protocol.c"
    if cc -std=c99 -pedantic-errors -Wall -Werror $cflags "$scratch/protocol.c" \
        -o "$scratch/protocol" >"$scratch/cc.log" 2>&1 && "$scratch/protocol"; then
        pass "zarvo/protocol.h builds alone as strict C"
    else
        fail "zarvo/protocol.h does not build alone as strict C ($cflags):"
        sed 's/^/    /' "$scratch/cc.log"
    fi
}

# ---- zarvo: the command, its page, its completion and the unit of its watch ---------------

if [ -x "$prefix/bin/zarvo" ]; then
    check_links_stay_inside "$prefix/bin/zarvo"
    page=$prefix/share/man/man1/zarvo.1.gz
    if [ -f "$page" ]; then
        warnings=$(zcat "$page" | groff -man -ww -z 2>&1)
        [ -z "$warnings" ] || fail "zarvo.1 renders with warnings: $warnings"
        for section in NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT FILES "EXIT STATUS" EXAMPLES; do
            zcat "$page" | grep -qx "\.SH \"\?$section\"\?" || fail "zarvo.1 has no $section"
        done
        [ -n "$warnings" ] || pass "manual page zarvo.1"
    else
        fail "no manual page for zarvo"
    fi
    completion=$prefix/share/bash-completion/completions/zarvo
    # bash-completion loads a program's completion by its name from this folder.
    if [ -f "$completion" ] && bash -c "source '$completion' && complete -p zarvo" >/dev/null; then
        words=$(bash -c "zarvo() { '$prefix/bin/zarvo' \"\$@\"; }
            source '$completion'; COMP_WORDS=(zarvo status --j); COMP_CWORD=2; _zarvo
            printf '%s ' \"\${COMPREPLY[@]}\"")
        [ "$words" = "--json " ] && pass "bash completion of zarvo" ||
            fail "bash completion of 'zarvo status --j' gave '$words'"
    else
        fail "no bash completion for zarvo at $completion"
    fi
    unit=$prefix/lib/systemd/system/zarvo-watch@.service
    [ "$mode" = package ] && unit=$root/usr/lib/systemd/system/zarvo-watch@.service
    if [ -f "$unit" ] && grep -q '^ExecStart=/usr/bin/zarvo watch %I --textfile ' "$unit"; then
        pass "systemd unit zarvo-watch@.service"
    else
        fail "no systemd unit zarvo-watch@.service that runs zarvo watch"
    fi
    run_program zarvo '' "$prefix/bin/zarvo" status /nonexistent/zarvo-install-test
    [ "$status" -eq 3 ] && expect_in_output zarvo "an unreachable printer" \
        "/nonexistent/zarvo-install-test: unreachable (No such file or directory)" ||
        fail "zarvo status of a missing device ended with $status, not 3"
    if [ "$vp_usb" = yes ]; then
        run_program zarvo '' "$vp" usb -- "$prefix/bin/zarvo" status usb
        ran_cleanly zarvo "status usb on the virtual printer" &&
            expect_in_output zarvo "status usb through the installed library" \
                "usb: ready (Printer Ready)"
    fi
else
    echo "note: zarvo is not built in this tree; skipped"
fi

if [ ${#libraries[@]} -gt 0 ]; then
    case $mode in
    staged) check_development_files /usr/local ;;
    package)
        for file in "$prefix"/include/zarvo/*.h "$prefix/$library_dir/pkgconfig/zarvo.pc"; do
            [ ! -e "$file" ] || fail "$file is installed without libzarvo-dev"
        done
        if in_dpkg --force-depends -i "${deb[libzarvo-dev]}" >"$scratch/dpkg.log" 2>&1; then
            check_development_files /usr
        else
            fail "dpkg --root -i libzarvo-dev:"
            sed 's/^/    /' "$scratch/dpkg.log"
        fi
        ;;
    esac
fi

if [ "$mode" = package ]; then
    check_removal
    check_upgrade
fi

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed ($mode)"

# What only the Debian packages have, for install_test.sh package (sourced by it, sharing its
# variables and helpers): the packages' own fields and control files, their install into the
# scratch root, their removal and purge, and the upgrade from the one-package kit.

# deb[PACKAGE]: the .deb cpack made of each package; a missing one ends the test.
declare -A deb
find_packages() {
    local package
    for package in "${packages[@]}"; do
        deb[$package]=$(ls "$scratch"/pkg/"${package}"_*.deb 2>/dev/null | head -n 1)
        if [ -n "${deb[$package]}" ]; then
            pass "package $(basename "${deb[$package]}")"
        else
            echo "FAIL: cpack made no package $package"
            exit 1
        fi
    done
}
package_files() { local p; for p in "$@"; do printf '%s\n' "${deb[$p]}"; done; }
depends_of() { dpkg-deb -f "${deb[$1]}" Depends; }

check_package_files() {
    local lintian_status needs need package long script
    # Errors and warnings fail; pedantic and informational tags are listed.
    lintian --fail-on error,warning --pedantic --info "$scratch"/pkg/*.deb \
        >"$scratch/lintian.log" 2>&1
    lintian_status=$?
    grep -E '^[IP]: ' "$scratch/lintian.log" | sed 's/^/    lintian: /'
    if [ $lintian_status -eq 0 ]; then
        pass "lintian: no error, no warning"
    else
        fail "lintian ended with status $lintian_status:"
        grep -vE '^[IP]: ' "$scratch/lintian.log" | sed 's/^/    /'
    fi

    # What the dependencies must name, for what this tree builds; the virtual printer alone
    # brings in umockdev and GLib.
    needs=()
    if [ ${#libraries[@]} -gt 0 ]; then needs+=(libzarvo1:libusb-1.0-0 zarvo-kit:libzarvo1); fi
    if built sertester2 || built sertester1 || built usbtester; then
        needs+=(zarvo-kit:libqt6widgets6)
    fi
    if built sertester2 || built sertester1; then needs+=(zarvo-kit:libqt6serialport6); fi
    needs+=(zarvo-virtual-printer:umockdev zarvo-virtual-printer:libglib2.0-0 libzarvo-dev:libzarvo1)
    for need in "${needs[@]}"; do
        package=${need%%:*} need=${need#*:}
        if [[ ",$(depends_of "$package")," =~ [,\ ]$need[\ ,\(] ]]; then
            pass "$package depends on $need"
        else
            fail "$package does not depend on $need: $(depends_of "$package")"
        fi
    done
    for package in zarvo-kit libzarvo1 libzarvo-dev; do
        if [[ "$(depends_of "$package")" =~ umockdev|libglib ]]; then
            fail "$package depends on umockdev or GLib: $(depends_of "$package")"
        fi
    done
    for package in "${packages[@]}"; do
        long=$(dpkg-deb -f "${deb[$package]}" Description | awk 'length > 80')
        [ -z "$long" ] || fail "$package: description lines over 80 characters: $long"
    done
    if [ "$(dpkg-deb --info "${deb[libzarvo1]}" triggers 2>/dev/null)" = "activate-noawait ldconfig" ]; then
        pass "libzarvo1 has the loader's cache renewed by the ldconfig trigger"
    else
        fail "libzarvo1 does not activate the ldconfig trigger"
    fi
    for package in "${packages[@]}"; do
        for script in preinst postinst prerm postrm; do
            if dpkg-deb --info "${deb[$package]}" $script 2>/dev/null | grep -q ldconfig; then
                fail "$package: $script calls ldconfig"
            fi
        done
    done
}

# An empty dpkg database in the root $1.
make_empty_root() {
    mkdir -p "$1/var/lib/dpkg/info" "$1/var/lib/dpkg/updates" "$1/var/lib/dpkg/triggers" \
        "$1/var/log"
    touch "$1/var/lib/dpkg/status" "$1/var/lib/dpkg/available"
}

# Installs every package but libzarvo-dev into an empty dpkg database in the scratch root;
# before is what the root held until then.
install_runtime_packages() {
    local runtime package status
    # The maintainer scripts run outside a chroot with DPKG_ROOT naming the root; packages of
    # the host (Qt, libusb) stand in for the dependencies, so those are not checked here.
    make_empty_root "$root"
    before=$(root_contents)
    runtime=(libzarvo1 zarvo-kit zarvo-virtual-printer)
    if ! in_dpkg --force-depends -i $(package_files "${runtime[@]}") >"$scratch/dpkg.log" 2>&1; then
        cat "$scratch/dpkg.log"
        echo "FAIL: dpkg --root -i ${runtime[*]}"
        exit 1
    fi
    for package in "${runtime[@]}"; do
        status=$(dpkg-query --root="$root" -W -f='${Status}' "$package" 2>&1)
        [ "$status" = "install ok installed" ] && pass "$package installed" ||
            fail "$package: $status"
    done
}

# Removed, the packages leave only the conffile of zarvo-kit, and zarvo-kit in the state
# config-files; purged, nothing of them is left.
check_removal() {
    local left expected package status
    if in_dpkg -r "${packages[@]}" >"$scratch/dpkg.log" 2>&1; then
        left=$(comm -13 <(printf '%s\n' "$before") <(root_contents))
        expected=$(printf '.%s\n' "$config_file" |
            awk -F/ '{ path = "."; for (i = 2; i <= NF; ++i) { path = path "/" $i; print path } }' |
            LC_ALL=C sort -u)
        if [ "$left" = "$expected" ]; then
            pass "dpkg -r leaves only $config_file"
        else
            fail "dpkg -r leaves:"
            printf '%s\n' "$left" | sed 's/^/    /'
        fi
        for package in "${packages[@]}"; do
            status=$(dpkg-query --root="$root" -W -f='${db:Status-Status}' "$package" 2>/dev/null)
            # dpkg forgets a removed package that has nothing left on disk.
            if [ "$package" = zarvo-kit ]; then
                [ "$status" = config-files ] ||
                    fail "zarvo-kit is ${status:-unknown} after dpkg -r, not config-files"
            elif [ -n "$status" ] && [ "$status" != not-installed ]; then
                fail "$package is $status after dpkg -r"
            fi
        done
    else
        fail "dpkg --root -r:"
        sed 's/^/    /' "$scratch/dpkg.log"
    fi
    if in_dpkg --purge "${packages[@]}" >"$scratch/dpkg.log" 2>&1; then
        left=$(comm -13 <(printf '%s\n' "$before") <(root_contents))
        if [ -z "$left" ]; then
            pass "dpkg --purge leaves nothing"
        else
            fail "dpkg --purge leaves:"
            printf '%s\n' "$left" | sed 's/^/    /'
        fi
        for package in "${packages[@]}"; do
            status=$(dpkg-query --root="$root" -W -f='${db:Status-Status}' "$package" 2>/dev/null)
            [ -z "$status" ] || [ "$status" = not-installed ] ||
                fail "$package is $status after dpkg --purge"
        done
    else
        fail "dpkg --root --purge:"
        sed 's/^/    /' "$scratch/dpkg.log"
    fi
}

# Up to 1.0.0 the kit was the one package zarvo-kit, holding the virtual printer and the
# headers too. A stand-in for it (those files, no others) is installed, then the new packages
# in the order that makes the most trouble, those taking over its files first, with
# --auto-deconfigure as apt gives it: every one must install, and take those files over.
check_upgrade() {
    local root=$scratch/upgrade old=$scratch/old-zarvo-kit old_files file
    make_empty_root "$root"
    mkdir -p "$old/DEBIAN"
    old_files=(usr/bin/zarvo-virtual-printer usr/share/man/man1/zarvo-virtual-printer.1.gz
        usr/include/zarvo/zarvo.h usr/lib/libzarvo.so)
    for file in "${old_files[@]}"; do
        mkdir -p "$old/$(dirname "$file")"
        echo "the one-package kit's $file" >"$old/$file"
    done
    printf '%s\n' "Package: zarvo-kit" "Version: 1.0.0" \
        "Architecture: $(dpkg-deb -f "${deb[zarvo-kit]}" Architecture)" \
        "Maintainer: $(dpkg-deb -f "${deb[zarvo-kit]}" Maintainer)" \
        "Description: the kit as one package, before the split" >"$old/DEBIAN/control"
    if dpkg-deb --root-owner-group -b "$old" "$scratch/old-zarvo-kit.deb" >/dev/null &&
        in_dpkg -i "$scratch/old-zarvo-kit.deb" >"$scratch/dpkg.log" 2>&1; then
        if in_dpkg --force-depends --auto-deconfigure -i \
            $(package_files zarvo-virtual-printer libzarvo-dev libzarvo1 zarvo-kit) \
            >"$scratch/dpkg.log" 2>&1; then
            pass "the packages install over the one-package zarvo-kit 1.0.0"
            for file in "${old_files[@]}"; do
                if [ -e "$root/$file" ] && grep -q "one-package kit" "$root/$file"; then
                    fail "$file of the one-package kit is left after the upgrade"
                fi
            done
        else
            fail "the packages do not install over the one-package zarvo-kit 1.0.0:"
            grep -vE 'depends on|is not installed|^  Package ' "$scratch/dpkg.log" |
                sed 's/^/    /' | tail -n 20
        fi
    else
        fail "the stand-in for the one-package zarvo-kit 1.0.0 does not install:"
        sed 's/^/    /' "$scratch/dpkg.log"
    fi
}

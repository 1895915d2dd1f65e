#!/usr/bin/env bash
# No program or library of the build tree carries an empty run path entry, which the loader
# reads as the current folder; and usbcon, started in a folder that holds a planted
# libusb-1.0.so.0, does not load it (through libzarvo.so, which needs libusb).
#   run_path_test.sh BUILD_DIR PLANTED_FOLDER
set -uo pipefail
build=$1
planted=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Every entry of the run path (RUNPATH or RPATH) of an ELF file, one a line, empty ones too.
run_path_entries() {
    local path
    path=$(readelf -d "$1" 2>/dev/null | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p')
    [ -n "$path" ] || return 0
    tr ':' '\n' <<<"$path"
}

checked=0
while IFS= read -r -d '' file; do
    [ "$(head -c 4 "$file")" = $'\x7fELF' ] || continue
    checked=$((checked + 1))
    if run_path_entries "$file" | grep -qx ''; then
        fail "${file#"$build"/} has an empty run path entry: $(readelf -d "$file" | grep -E 'RUNPATH|RPATH')"
    fi
done < <(find "$build/bin" "$build/lib" -maxdepth 1 -type f -print0)
[ "$checked" -gt 0 ] || fail "no ELF file found in $build/bin and $build/lib"
echo "ok: $checked files of bin/ and lib/ looked at"

# The planted library lacks libusb's functions: loaded, it makes libzarvo.so fail to load, so
# usbcon says something else than it says in a folder of its own.
clean=$(mktemp -d)
trap 'rm -rf "$clean"' EXIT
beside=$(cd "$planted" && "$build/bin/usbcon" </dev/null 2>&1)
alone=$(cd "$clean" && "$build/bin/usbcon" </dev/null 2>&1)
if [ "$beside" != "$alone" ]; then
    fail "usbcon started beside a planted libusb-1.0.so.0 loaded it: $(diff <(echo "$alone") <(echo "$beside") | head -5)"
else
    echo "ok: usbcon started beside a planted libusb-1.0.so.0 did not load it"
fi
exit $((failures > 0))

#!/usr/bin/env bash
# Builds a console tool and a USB library of the kit in a Release configuration of their own
# and checks that the shipped builds come out hardened, as Debian's tools judge it:
#
#   hardening_test.sh SOURCE TARGET...
#
# every ELF file: BIND_NOW (-z now) and a read-only relocation segment (-z relro); at least one
# file calls the checked variants of the C library's functions (__printf_chk and the like,
# from -D_FORTIFY_SOURCE=2) and the stack protector (__stack_chk_fail).
set -uo pipefail

source=$1
shift
targets=("$@")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zarvo-hardening-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

if ! cmake -S "$source" -B "$scratch" -DCMAKE_BUILD_TYPE=Release -DZARVO_BUILD_TESTS=OFF \
    -DZARVO_BUILD_GUI=OFF >"$scratch/configure.log" 2>&1 ||
    ! cmake --build "$scratch" --target "${targets[@]}" -j2 >"$scratch/build.log" 2>&1; then
    cat "$scratch/configure.log" "$scratch/build.log" | tail -40
    echo "FAIL: the Release build of ${targets[*]}"
    exit 1
fi

failures=0 fortified=0 protected=0
for target in "${targets[@]}"; do
    file=$(find "$scratch/bin" "$scratch/lib" -name "$target" -o -name "lib$target.so.*.*" |
        head -n 1)
    if [ -z "$file" ]; then
        echo "FAIL: no file built for $target"
        failures=$((failures + 1))
        continue
    fi
    name=$(basename "$file")
    if readelf -d "$file" | grep -qE '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW'; then
        echo "ok: $name binds every symbol at load (-z now)"
    else
        echo "FAIL: $name is not linked with -z now"
        failures=$((failures + 1))
    fi
    if readelf -lW "$file" | grep -q GNU_RELRO; then
        echo "ok: $name has a read-only relocation segment (-z relro)"
    else
        echo "FAIL: $name is not linked with -z relro"
        failures=$((failures + 1))
    fi
    symbols=$(readelf --dyn-syms -W "$file")
    grep -qE ' UND +__[a-z_]+_chk(@|$)' <<<"$symbols" && fortified=$((fortified + 1))
    grep -qE ' UND +__stack_chk_fail(@|$)' <<<"$symbols" && protected=$((protected + 1))
done
if [ $fortified -gt 0 ]; then
    echo "ok: the checked C library functions are called (-D_FORTIFY_SOURCE=2)"
else
    echo "FAIL: no file calls a checked C library function: not built with -D_FORTIFY_SOURCE=2"
    failures=$((failures + 1))
fi
if [ $protected -gt 0 ]; then
    echo "ok: the stack protector is in (-fstack-protector-strong)"
else
    echo "FAIL: no file calls __stack_chk_fail: not built with -fstack-protector-strong"
    failures=$((failures + 1))
fi

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"

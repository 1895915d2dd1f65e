#!/usr/bin/env bash
# build_harnesses.sh SOURCE BUILD [CC CXX]: the clang build of the fuzz harnesses in BUILD
# (configured once, then brought up to date), from the kit's sources in SOURCE. Only what the
# harnesses link is built: bin/fuzz_<name> in BUILD.
set -euo pipefail
source=$1
build=$2
cc=${3:-clang}
cxx=${4:-clang++}
for compiler in "$cc" "$cxx"; do
    if ! command -v "$compiler" >/dev/null; then
        echo "build_harnesses.sh: no $compiler: the fuzz harnesses need clang and its" \
             "libFuzzer (./setup.sh --tests installs clang and libclang-rt-14-dev)" >&2
        exit 1
    fi
done
cmake -S "$source" -B "$build" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_BUILD_TYPE=Debug -DZARVO_FUZZ=ON -DZARVO_BUILD_TESTS=OFF -DZARVO_BUILD_GUI=OFF \
    >/dev/null
cmake --build "$build" --target zarvo_fuzz_harnesses -j"${ZARVO_FUZZ_JOBS:-2}"

#!/usr/bin/env bash
# Installs what is missing (what the tests add too), builds the kit with ASan and UBSan,
# and runs every test. The build goes to build-test/, so that the plain build/ of the quick
# start stays one that runs without the sanitizers' runtime.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh --tests
cmake -S . -B build-test -DZARVO_BUILD_TESTS=ON -DZARVO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
cmake --build build-test -j"$(nproc)"
ctest --test-dir build-test --output-on-failure -j"$(nproc)"

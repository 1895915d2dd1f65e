#!/usr/bin/env bash
# Installs what is missing, builds the kit with ASan and UBSan, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
cmake -S . -B build -DZARVO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"

#!/usr/bin/env bash
# long_run.sh [SECONDS [NAME...]]: the long fuzz run. Builds the harnesses with clang in
# build-fuzz/ (beside the kit's other builds) and runs each named one (all of them when none
# is named) for SECONDS (default 600) over its seeds in tests/fuzz/corpus/NAME. What a run
# finds stays in build-fuzz/runs/NAME/: its corpus, and under crashes/ any input that broke a
# check or a sanitizer. Ends with status 1 when any run found something.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/../.." && pwd)
build=$source/build-fuzz
seconds=${1:-600}
shift $(($# > 0 ? 1 : 0))
names=("$@")
if [[ ${#names[@]} -eq 0 ]]; then
    for seeds in "$here"/corpus/*/; do
        names+=("$(basename "$seeds")")
    done
fi
"$here/build_harnesses.sh" "$source" "$build"
failed=()
for name in "${names[@]}"; do
    echo "== fuzz_$name for $seconds s"
    ZARVO_FUZZ_SEED=${ZARVO_FUZZ_SEED:-0} ZARVO_FUZZ_SECONDS=$seconds \
        "$here/run_fuzzer.sh" "$build/bin/fuzz_$name" "$here/corpus/$name" "$seconds" \
        "$build/runs/$name" || failed+=("$name")
done
if [[ ${#failed[@]} -gt 0 ]]; then
    echo "long_run.sh: found inputs that break ${failed[*]}: build-fuzz/runs/NAME/crashes/" >&2
    exit 1
fi
echo "long_run.sh: nothing found; new inputs are in build-fuzz/runs/NAME/corpus/"

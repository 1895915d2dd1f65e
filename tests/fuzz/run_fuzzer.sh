#!/usr/bin/env bash
# run_fuzzer.sh HARNESS SEEDS SECONDS WORK: one bounded run of a fuzz harness over its seed
# corpus SEEDS (read, never written). What the run finds goes to WORK/corpus, a crashing,
# leaking or slow input to WORK/crashes/. ZARVO_FUZZ_SECONDS, when set, replaces SECONDS.
# The mutations follow ZARVO_FUZZ_SEED (default 1), so that the test's short runs take the
# same path on every machine, a slower one a shorter stretch of it; 0 draws a new seed,
# as the long runs do to go where no run went before.
# Exit status 0 when the run found nothing.
set -euo pipefail
harness=$1
seeds=$2
seconds=${ZARVO_FUZZ_SECONDS:-$3}
work=$4
if [[ ! -x $harness ]]; then
    echo "run_fuzzer.sh: no harness $harness (tests/fuzz/build_harnesses.sh builds it)" >&2
    exit 1
fi
rm -rf "$work/crashes"
mkdir -p "$work/corpus" "$work/crashes"
# The harnesses' own output (refusals on standard error, help texts) is closed off; the
# fuzzer's and the sanitizers' reports still come through.
status=0
"$harness" -seed="${ZARVO_FUZZ_SEED:-1}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
    -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$work/crashes/" \
    "$work/corpus" "$seeds" || status=$?
if [[ $status -ne 0 ]]; then
    echo "run_fuzzer.sh: $(basename "$harness") failed (status $status); its input:" >&2
    ls -l "$work/crashes" >&2
fi
exit "$status"

#!/usr/bin/env bash
# The test machine started from a folder under /tmp, with its kernel cache there too, as from
# a checkout under /tmp: the command runs in that folder, reads a file the host left there and
# sees the host's /tmp beside it.
#   tmp_folder_check.sh RUN_IN_VM CACHE
set -euo pipefail
run_in_vm=${1:?usage: tmp_folder_check.sh RUN_IN_VM CACHE}
cache=$(cd "${2:?usage: tmp_folder_check.sh RUN_IN_VM CACHE}" && pwd -P)
scratch=$(mktemp -d /tmp/zarvo-vm-folder.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

# A cache of its own under /tmp (its runs/ go there), on the fetched kernel.
mkdir "$scratch/cache"
for part in vmlinuz version root; do
    ln -s "$cache/$part" "$scratch/cache/$part"
done
marker="left by the host in $scratch"
echo "$marker" >"$scratch/marker"

cd "$scratch"
status=0
console=$("$run_in_vm" --cache "$scratch/cache" --timeout 120 -- \
    /bin/sh -c 'echo "in $(pwd): $(cat marker)"') || status=$?
if [ "$status" -ne 0 ] || ! tr -d '\r' <<<"$console" | grep -qxF "in $scratch: $marker"; then
    echo "$console"
    echo "FAIL: the machine did not run the command in $scratch (status $status)"
    exit 1
fi
echo "PASS: the machine ran in $scratch and read its file"

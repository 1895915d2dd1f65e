#!/usr/bin/env bash
# Brings Debian's own kernel (package linux-image-amd64) into CACHE for the test machine,
# unpacked and with its modules indexed, without installing it on this machine. Idempotent:
# a cache that holds a kernel is left alone, so reruns fetch nothing.
#   fetch_kernel.sh CACHE
# Leaves CACHE/vmlinuz, CACHE/version and CACHE/root/lib/modules/VERSION.
set -euo pipefail
cache=${1:?usage: fetch_kernel.sh CACHE}
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
[ -s "$cache/version" ] && [ -e "$cache/vmlinuz" ] && exit 0

# The meta-package names the current kernel package; its own name carries the version.
package_of_meta() {
    apt-cache depends linux-image-amd64 2>/dev/null |
        sed -n 's/^ *Depends: \(linux-image-[0-9].*-amd64\)$/\1/p' | head -n1
}
package=$(package_of_meta)
if [ -z "$package" ]; then
    echo "fetch_kernel: no package list yet; running apt-get update" >&2
    apt-get update -q >&2
    package=$(package_of_meta)
fi
[ -n "$package" ] || { echo "fetch_kernel: apt knows no linux-image-amd64" >&2; exit 1; }

work=$(mktemp -d "$cache/fetch.XXXXXX")
trap 'rm -rf "$work"' EXIT
# apt's sandbox user may not write a root-owned folder; the download is then done as root.
(cd "$work" && apt-get download -q "$package" >&2)
rm -rf "$cache/root"
dpkg-deb -x "$work"/"$package"_*.deb "$cache/root"
version=${package#linux-image-}
depmod -b "$cache/root" "$version"
ln -sfn "root/boot/vmlinuz-$version" "$cache/vmlinuz"
echo "$version" >"$cache/version.tmp" && mv "$cache/version.tmp" "$cache/version"
echo "fetch_kernel: kernel $version in $cache" >&2

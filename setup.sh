#!/usr/bin/env bash
# Installs, with apt-get, every Debian package the kit needs to build, test and run.
# Idempotent: packages already present are left alone, and nothing is printed when all is there.
set -euo pipefail

packages=(
    # toolchain
    g++ cmake make pkg-config clang-format
    # tests and benchmarks
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    # lsusb, the yardstick of the USB scan benchmark
    usbutils
    # windows and the serial control
    qt6-base-dev qt6-base-dev-tools qt6-serialport-dev
    # fonts the windows ask for by name (a "MS Sans Serif" face and a Comic Sans look-alike)
    fonts-wine fonts-comic-neue
    # USB printers, and the emulated USB printer of the tests
    libusb-1.0-0-dev umockdev libumockdev-dev
    # zarvo and the virtual printer's tap: their --json; the node exporter zarvo's textfile is
    # tested with, bash completion's place
    nlohmann-json3-dev prometheus-node-exporter bash-completion
    # the kernel's device database and its events (the devices found, plugging)
    libudev-dev
    # packaging, and the check of the packages
    dpkg-dev file lintian fakeroot
    # the windows' tests at screen scales and as screen readers meet them: an X server of
    # their own, a D-Bus session, the accessibility bus and its Python bindings
    xvfb dbus at-spi2-core python3-pyatspi
    # checks of the installed manual pages, desktop entries and icon
    groff-base desktop-file-utils libxml2-utils
    # the virtual printer's gadget face, and the test machine that runs it on a real kernel
    libusbgx-dev libconfig-dev qemu-system-x86 busybox-static kmod cpio
    # the virtual printer's tap: usbmon captures
    libpcap-dev
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs, with apt-get, the Debian packages the kit needs.
#   ./setup.sh              what building and running the programs needs (the quick start)
#   ./setup.sh --packaging  and what making the Debian packages adds
#   ./setup.sh --tests      and what the tests and benchmarks add (./test.sh runs this itself);
#                           the tests check the packages too, so it brings the packaging set
# Idempotent: packages already present are left alone, and nothing is printed when all is there.
set -euo pipefail

build=(
    g++                   # the compiler
    cmake                 # the build
    make                  # cmake's default generator
    pkg-config            # finds libusb, umockdev and libusbgx for cmake
    qt6-base-dev          # the windows
    qt6-base-dev-tools    # the windows: moc
    qt6-serialport-dev    # the serial testers' control
    fonts-wine            # a "MS Sans Serif" face the windows ask for by name
    fonts-comic-neue      # a Comic Sans look-alike the windows ask for by name
    libusb-1.0-0-dev      # the USB libraries
    umockdev              # the virtual printer's emulated USB bus
    libumockdev-dev       # the virtual printer's emulated USB bus
    libusbgx-dev          # the virtual printer's gadget face
    libconfig-dev         # the virtual printer's gadget face (libusbgx's pkg-config needs it)
    libudev-dev           # the kernel's device database and its events (devices found, plugging)
    nlohmann-json3-dev    # zarvo and the virtual printer's tap: their --json
    libpcap-dev           # the virtual printer's tap: usbmon captures
)

packaging=(
    dpkg-dev              # dpkg-shlibdeps: the packages' dependencies
    file                  # how cpack tells the programs and libraries among the files
)

tests=(
    googletest            # the tests
    libgtest-dev          # the tests
    libgmock-dev          # the tests
    usbutils              # lsusb, the yardstick of the USB scan benchmark
    lintian               # the check of the packages
    fakeroot              # the check of the packages
    groff-base            # the check of the installed manual pages
    desktop-file-utils    # the check of the installed desktop entries
    libxml2-utils         # the check of the installed icon
    qemu-system-x86       # the kernel tests' machine
    busybox-static        # the kernel tests' machine: its initramfs
    kmod                  # the kernel tests' machine: the modules it loads
    cpio                  # the kernel tests' machine: its initramfs
    prometheus-node-exporter # zarvo watch --textfile, tested beside the node exporter
    bash-completion       # zarvo's bash completion, loaded as bash loads it
    xvfb                  # the windows' tests at screen scales: an X server of their own
    dbus                  # the windows' tests as screen readers meet them: a D-Bus session
    at-spi2-core          # the windows' tests as screen readers meet them: the bus
    python3-pyatspi       # the windows' tests as screen readers meet them: its bindings
    python3               # the check of the commands the README and docs/ pages show
    clang-format          # the sources' style (.clang-format), for whoever changes them
    clang                 # the fuzz tests: the harnesses' own build (tests/fuzz)
    libclang-rt-14-dev    # the fuzz tests: libFuzzer and clang's sanitizers
)

packages=("${build[@]}")
for option in "$@"; do
    case "$option" in
    --packaging) packages+=("${packaging[@]}") ;;
    --tests) packages+=("${packaging[@]}" "${tests[@]}") ;;
    *)
        sed -n '2,6s/^# //p' "$0" >&2
        echo "setup: unknown option $option" >&2
        exit 2
        ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
# A package named twice (--packaging --tests) is asked for once.
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | awk '!seen[$0]++')

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"

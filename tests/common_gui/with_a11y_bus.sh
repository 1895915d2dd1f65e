#!/usr/bin/env bash
# with_a11y_bus.sh COMMAND [ARG...] - runs COMMAND on a D-Bus session of its own with the
# accessibility bus of at-spi2-core up, as a desktop with a screen reader has it, and Qt's
# accessibility bridge switched on (QT_LINUX_ACCESSIBILITY_ALWAYS_ON): Qt programs started
# by COMMAND then publish their windows to screen readers, and QAccessible::isActive() turns
# true. Run it on a display (with_xvfb.sh). COMMAND's exit status is the script's.
set -euo pipefail

if [ -z "${ZARVO_A11Y_SESSION:-}" ]; then
    for tool in dbus-run-session dbus-send; do
        if ! command -v "$tool" >/dev/null; then
            echo "with_a11y_bus.sh: $tool not found (Debian package dbus; ./setup.sh installs it)" >&2
            exit 1
        fi
    done
    ZARVO_A11Y_SESSION=1 exec dbus-run-session -- "$0" "$@"
fi

# Asking the session bus for the accessibility bus starts it (at-spi-bus-launcher), and
# with it the registry; Qt finds it already there when it starts.
if ! dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress >/dev/null; then
    echo "with_a11y_bus.sh: no accessibility bus (Debian package at-spi2-core)" >&2
    exit 1
fi
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
"$@"

#!/usr/bin/env bash
# with_xvfb.sh COMMAND [ARG...] - runs COMMAND on an X server of its own (Xvfb, on the xcb
# platform), so a window test draws as on a real desktop, at whatever QT_SCALE_FACTOR or
# QT_SCREEN_SCALE_FACTORS the caller sets.
#
# Xvfb picks a display number no other server holds and tells it on a pipe (-displayfd), so
# two runs at once, or another program's X server, never meet. It listens on no TCP port and
# ends with the command; COMMAND's exit status is the script's.
set -euo pipefail

if ! command -v Xvfb >/dev/null; then
    echo "with_xvfb.sh: Xvfb not found (Debian package xvfb; ./setup.sh installs it)" >&2
    exit 1
fi

folder=$(mktemp -d)
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$folder"
}
trap cleanup EXIT

mkfifo "$folder/display"
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$folder/display" \
    >"$folder/xvfb.log" 2>&1 &
xvfb_pid=$!
# The server writes its number once it takes clients; an early end leaves the read empty.
read -r display <"$folder/display" || true
if [ -z "${display:-}" ]; then
    echo "with_xvfb.sh: Xvfb did not start:" >&2
    cat "$folder/xvfb.log" >&2
    exit 1
fi

export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
"$@"

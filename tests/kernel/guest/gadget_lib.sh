# Sourced by the checks that run inside the test machine: loading modules, starting the
# virtual printer's gadget face, driving a console tool through a FIFO, and checking its
# output. Every wait is bounded; a check that fails says what it waited for.
set -u
BIN=$(cd "$BIN" && pwd)
trap '' PIPE # a tool that died must fail its checks, not end the script
failures=0
work=$(mktemp -d)
faces=()

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

pass() {
    echo "ok: $*"
}

load_modules() {
    local module
    for module in "$@"; do
        modprobe "$module" || { echo "FAIL: cannot load $module"; exit 1; }
    done
}

# wait_for SECONDS COMMAND...: true once COMMAND succeeds, false when the time is up.
wait_for() {
    local tenths=$(($1 * 10))
    shift
    while ! "$@" 2>/dev/null; do
        tenths=$((tenths - 1))
        [ "$tenths" -gt 0 ] || return 1
        sleep 0.1
    done
}

# start_face NAME OPTIONS...: the gadget face in the background, its output in
# $work/NAME.out and .err, its control FIFO at $work/NAME.control; returns once the host has
# configured the device (the line "host configured ..." or, serial only, the ready line).
start_face() {
    local name=$1
    shift
    "$BIN/zarvo-virtual-printer" gadget --name "$name" --control "$work/$name.control" \
        --record "$work/$name.received" "$@" >"$work/$name.out" 2>"$work/$name.err" &
    faces+=($!)
    if ! wait_for 30 grep -q "^gadget $name on" "$work/$name.out"; then
        echo "FAIL: the gadget face $name did not start:"
        cat "$work/$name.err"
        exit 1
    fi
}

# carried_out FACE COMMAND COUNT: the face has reported COMMAND more than COUNT times.
carried_out() {
    [ "$(grep -c "gadget: $2: " "$work/$1.err")" -gt "$3" ]
}

# control FACE COMMAND: returns once the face has carried the command out.
control() {
    local done_before
    done_before=$(grep -c "gadget: $2: " "$work/$1.err")
    echo "$2" >"$work/$1.control"
    wait_for 10 carried_out "$1" "$2" "$done_before" ||
        fail "the face $1 did not carry out \"$2\" within 10 s"
}

stop_faces() {
    local pid
    for pid in "${faces[@]}"; do
        kill -TERM "$pid" 2>/dev/null
        wait "$pid"
    done
    faces=()
}

# start_tool NAME PROGRAM ARGS...: the tool with its input from $work/NAME.in (write with
# say NAME TEXT) and its output in $work/NAME.log.
start_tool() {
    local name=$1
    shift
    mkfifo "$work/$name.in"
    "$@" <"$work/$name.in" >"$work/$name.log" 2>&1 &
    eval "tool_$name=$!"
    exec {fd}>"$work/$name.in"
    eval "input_$name=$fd"
}

say() {
    local fd
    eval "fd=\$input_$1"
    printf '%b' "$2" >&"$fd"
}

# has_said NAME COUNT TEXT: the tool's output holds TEXT at least COUNT times.
has_said() {
    [ "$(grep -cF -- "$3" "$work/$1.log")" -ge "$2" ]
}

# expect NAME SECONDS COUNT TEXT: the output holds TEXT at least COUNT times within SECONDS.
expect() {
    if wait_for "$2" has_said "$1" "$3" "$4"; then
        pass "$1 says \"$4\""
    else
        fail "$1 did not say \"$4\" (${3} times) within $2 s; the end of its output:"
        tail -n 30 "$work/$1.log"
    fi
}

ended() {
    ! kill -0 "$1"
}

# end_tool NAME SECONDS: the tool ends by itself within SECONDS, with exit status 0.
end_tool() {
    local pid status=0
    eval "pid=\$tool_$1"
    if ! wait_for "$2" ended "$pid"; then
        fail "$1 did not end within $2 s"
        kill -KILL "$pid"
    fi
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] && pass "$1 ended with status 0" || fail "$1 ended with status $status"
}

# pass_menu NAME INPUT: one pass of a console tool's main menu, INPUT typed; returns when the
# menu (TEXT in $menu_NAME) is shown again.
pass_menu() {
    local shown
    eval "shown=\$((\${passes_$1:-1} + 1)); passes_$1=\$shown"
    say "$1" "$2"
    eval "expect \"$1\" 30 \$shown \"\$menu_$1\""
}

# seconds since the epoch, in hundredths
now_cs() {
    local t
    t=$(cat /proc/uptime)
    t=${t%% *}
    echo $((${t%.*} * 100 + 10#${t#*.}))
}

finish() {
    if [ "$failures" -gt 0 ]; then
        for log in "$work"/*.err; do
            echo "--- $log"
            cat "$log"
        done
    fi
    stop_faces
    echo "checks done: $failures failure(s)"
    [ "$failures" -eq 0 ]
}

#!/usr/bin/env bash
# zarvo watch --textfile beside Debian's Prometheus node exporter, on a loopback port found
# free by binding: the exporter serves the printer's state from the textfile, the paper
# changes through the virtual printer's control FIFO, and the exporter serves the new state.
# An unplug and a plug through the same FIFO are said from the kernel's events; the watch's
# own lines (start, changes) and its end on SIGTERM with status 0 are checked too.
#   node_exporter_test.sh ZARVO VIRTUAL_PRINTER
set -uo pipefail
zarvo=$1 vp=$2
exporter=$(command -v prometheus-node-exporter) || {
    echo "skipped: prometheus-node-exporter is not installed"
    exit 77
}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zarvo-node-exporter.XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# A port the kernel gave a socket of ours; free again once that socket is closed.
port=$(perl -MIO::Socket::INET -e '
    my $s = IO::Socket::INET->new(LocalAddr => "127.0.0.1", LocalPort => 0, Listen => 1)
        or die "no loopback socket: $!";
    print $s->sockport;')
mkdir "$scratch/textfiles"
"$exporter" --web.listen-address="127.0.0.1:$port" --collector.disable-defaults \
    --collector.textfile --collector.textfile.directory="$scratch/textfiles" \
    >"$scratch/exporter.log" 2>&1 &
pids+=($!)

metrics() {
    exec 3<>"/dev/tcp/127.0.0.1/$port" || return 1
    printf 'GET /metrics HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' >&3
    cat <&3
    exec 3<&-
}
# wait_for TEXT SECONDS: until the exporter serves a line with TEXT.
wait_for() {
    local i
    for ((i = 0; i < $2 * 10; i++)); do
        metrics 2>/dev/null | grep -qF "$1" && return 0
        sleep 0.1
    done
    return 1
}

"$vp" serial --as COM1 --link "$scratch/printer" --control "$scratch/printer.ctl" -- \
    "$zarvo" watch COM1 --interval 300 --textfile "$scratch/textfiles/zarvo.prom" \
    >"$scratch/watch.out" 2>"$scratch/watch.err" &
vp_pid=$!
pids+=($vp_pid)

wait_for 'zarvo_printer_state{printer="COM1",state="ready"} 1' 20 ||
    fail "the exporter never served COM1 ready; $(tail -5 "$scratch/exporter.log")"
metrics | grep -qF 'zarvo_printer_up{printer="COM1"} 1' || fail "COM1 is not up"
metrics | grep -qF '# TYPE zarvo_printer_state_changes_total counter' || fail "no counter type"

echo "paper out" >"$scratch/printer.ctl"
wait_for 'zarvo_printer_state{printer="COM1",state="out-of-paper"} 1' 10 ||
    fail "the exporter never served COM1 out-of-paper"
metrics | grep -qF 'zarvo_printer_state{printer="COM1",state="ready"} 0' ||
    fail "ready is not 0 once the paper is out"
metrics | grep -qF 'zarvo_printer_state_changes_total{printer="COM1"} 1' ||
    fail "the change is not counted"

# An unplug is said from the kernel's event (here: the link going), within a second, and the
# printer is asked again as soon as it is back.
echo unplug >"$scratch/printer.ctl"
wait_for 'zarvo_printer_state{printer="COM1",state="unplugged"} 1' 1 ||
    fail "the exporter did not serve COM1 unplugged within a second"
metrics | grep -qF 'zarvo_printer_up{printer="COM1"} 0' || fail "an unplugged COM1 is up"
echo plug >"$scratch/printer.ctl"
wait_for 'zarvo_printer_state{printer="COM1",state="out-of-paper"} 1' 2 ||
    fail "the exporter did not serve COM1 back within two seconds"

# The watch runs as the face's program: a SIGTERM to it ends it, and the face with it.
watch_pid=$(pgrep -P "$vp_pid" -x zarvo)
[ -n "$watch_pid" ] && kill -TERM "$watch_pid"
wait "$vp_pid"
status=$?
[ "$status" -eq 0 ] || fail "the watch ended with status $status on SIGTERM"
lines=$(cut -d' ' -f2- "$scratch/watch.out")
expected="COM1: ready (X-On)
COM1: out-of-paper (Out of Tickets)
COM1: unplugged (the device went away)
COM1: out-of-paper (Out of Tickets)"
[ "$lines" = "$expected" ] || fail "the watch said: $(cat "$scratch/watch.out")"
head -c 24 "$scratch/watch.out" | grep -Eq '^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}\.[0-9]{3}' ||
    fail "no ISO time before a line: $(head -1 "$scratch/watch.out")"
ls "$scratch/textfiles" | grep -q '\.tmp-' && fail "a temporary textfile was left behind"

if [ $failures -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all checks passed"

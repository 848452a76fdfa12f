# Sourced by tests/run-test.sh and scripts/run-device. start_xvfb SCREEN LOG
# starts an X server of its own (SCREEN as in 480x640x24, its output in LOG),
# exports DISPLAY and sets xvfb_pid; it fails, with LOG on standard error,
# when the server has not given its display within thirty seconds (a server
# that starts does so in a fraction of that, even on a busy machine).
start_xvfb() {
    xvfb_display_file=$(mktemp "${TMPDIR:-/tmp}/kelvane-xvfb.XXXXXX")
    Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp -noreset 3>"$xvfb_display_file" >"$2" 2>&1 &
    xvfb_pid=$!
    xvfb_tries=0
    while [ ! -s "$xvfb_display_file" ]; do
        xvfb_tries=$((xvfb_tries + 1))
        if [ "$xvfb_tries" -gt 300 ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
            echo "Xvfb did not start" >&2
            cat "$2" >&2
            rm -f "$xvfb_display_file"
            return 1
        fi
        sleep 0.1
    done
    export DISPLAY=":$(cat "$xvfb_display_file")"
    rm -f "$xvfb_display_file"
}

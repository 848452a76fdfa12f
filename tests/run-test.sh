#!/bin/sh
# Runs one test program in an environment of its own: a device root, a
# settings folder and a box journal, on Qt's offscreen platform or, with
# --x11, against an Xvfb started for it alone.
set -e
use_x11=0
if [ "$1" = "--x11" ]; then
    use_x11=1
    shift
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kelvane-test.XXXXXX")
xvfb_pid=""
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT INT TERM

mkdir -p "$scratch/device" "$scratch/config" "$scratch/runtime"
chmod 700 "$scratch/runtime"
export KELVANE_DEVICE_ROOT="$scratch/device"
export XDG_CONFIG_HOME="$scratch/config"
export XDG_RUNTIME_DIR="$scratch/runtime"
export KELVANE_BOX_JOURNAL="$scratch/boxes.journal"
export KELVANE_TEST_SCRATCH="$scratch"
# Sanitizer builds: Qt's own start-up allocations outlive main, so leak
# checking is asked for explicitly (ASAN_OPTIONS=detect_leaks=1).
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
# ThreadSanitizer cannot see the locking inside Debian's Qt.
export TSAN_OPTIONS="${TSAN_OPTIONS:-ignore_noninstrumented_modules=1}"

if [ "$use_x11" -eq 1 ]; then
    exec 3>"$scratch/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >"$scratch/xvfb.log" 2>&1 &
    xvfb_pid=$!
    tries=0
    while [ ! -s "$scratch/display" ]; do
        tries=$((tries + 1))
        if [ "$tries" -gt 100 ]; then
            echo "Xvfb did not start" >&2
            cat "$scratch/xvfb.log" >&2
            exit 1
        fi
        sleep 0.1
    done
    exec 3>&-
    export DISPLAY=":$(cat "$scratch/display")"
    export QT_QPA_PLATFORM=xcb
else
    unset DISPLAY
    export QT_QPA_PLATFORM=offscreen
fi

"$@"

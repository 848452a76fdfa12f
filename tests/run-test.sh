#!/bin/sh
# Runs one test program in an environment of its own: a device root, a
# settings folder and a box journal, on Qt's offscreen platform or, with
# --x11, against an Xvfb started for it alone.
set -e
. "$(dirname "$0")/../scripts/xvfb.sh"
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
    start_xvfb 1024x768x24 "$scratch/xvfb.log"
    export QT_QPA_PLATFORM=xcb
else
    unset DISPLAY
    export QT_QPA_PLATFORM=offscreen
fi

"$@"

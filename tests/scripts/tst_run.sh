#!/bin/sh
# scripts/run-device on a copy of the application directory. The sample
# widgets come to rest, so that a picture is taken, and show no box. On the
# test's own board, without a display: it ends with the picture once the
# widgets show, keeps the device on request, and ends with status 1 and a
# message when none show in time. With a display it says where it runs and
# ends with status 0 when the shell quits.
#   tst_run.sh SCRIPTS_DIR APP_DIR FIXTURES_DIR
set -e
scripts="$1"
app="$KELVANE_TEST_SCRATCH/app"
cp -R "$2" "$app"
# A failure leaves no device behind: neither a kept one, whose run-device
# stops it with its X server, nor one on the test's own X server.
xvfb_pid=""
kept=""
fail() {
    echo "FAIL: $*" >&2
    if [ -n "$kept" ]; then
        kill "$kept" 2>/dev/null || true
        wait "$kept" 2>/dev/null || true
    fi
    if [ -n "$xvfb_pid" ]; then
        "$app/kelvane-device" quit 2>/dev/null
        sleep 1
        kill "$xvfb_pid" 2>/dev/null
    fi
    exit 1
}

out="$KELVANE_TEST_SCRATCH/out"
err="$KELVANE_TEST_SCRATCH/err"
"$scripts/run-device" --wait 60 "$app" "$KELVANE_TEST_SCRATCH/samples.png" >"$out" 2>"$err" \
    || fail "the sample widgets gave no picture: $(cat "$err")"
[ ! -s "$KELVANE_BOX_JOURNAL" ] || fail "the sample widgets showed boxes: $(cat "$KELVANE_BOX_JOURNAL")"

cp "$3/board.xml" "$app/widgets/sample.xml"
"$scripts/run-device" --wait 60 "$app" "$KELVANE_TEST_SCRATCH/shown.png" >"$out" 2>"$err" \
    || fail "run-device ended with $? though the widgets show: $(cat "$err")"
[ -s "$KELVANE_TEST_SCRATCH/shown.png" ] || fail "no picture"
# One line names the picture; nothing else is printed (no "screen N").
[ "$(cat "$out")" = "The device ran under Xvfb; its picture is $KELVANE_TEST_SCRATCH/shown.png" ] \
    || fail "unexpected output: $(cat "$out")"
[ ! -s "$err" ] || fail "unexpected errors: $(cat "$err")"

# --keep: the device runs on, on the display it prints, until it is told to quit.
"$scripts/run-device" --keep --wait 60 "$app" "$KELVANE_TEST_SCRATCH/kept.png" >"$out" 2>"$err" &
kept=$!
tries=0
while ! grep -q "keeps running on DISPLAY=" "$out"; do
    tries=$((tries + 1))
    [ "$tries" -le 600 ] && kill -0 "$kept" 2>/dev/null || fail "no display printed: $(cat "$out" "$err")"
    sleep 0.1
done
display=$(sed -n 's/^The device keeps running on DISPLAY=\(:[0-9]*\),.*/\1/p' "$out")
sleep 1
kill -0 "$kept" 2>/dev/null || fail "run-device ended though asked to keep the device"
DISPLAY="$display" "$app/kelvane-device" quit || fail "no device on $display"
wait "$kept" || fail "run-device --keep ended with $?"
kept=""

# A display of the test's own: one line says where the device runs.
. "$scripts/xvfb.sh"
unset QT_QPA_PLATFORM
start_xvfb 480x640x24 "$KELVANE_TEST_SCRATCH/display.log"
"$scripts/run-device" "$app" "$KELVANE_TEST_SCRATCH/unused.png" >"$out" 2>"$err" &
shown=$!
"$app/kelvane-screenshot" --wait 60 "$KELVANE_TEST_SCRATCH/display.png" || fail "no device on $DISPLAY: $(cat "$err")"
"$app/kelvane-device" quit || fail "the device on $DISPLAY did not quit"
wait "$shown" || fail "run-device on a display ended with $?"
[ "$(cat "$out")" = "The device runs on DISPLAY=$DISPLAY until you close it, or: $app/kelvane-device quit" ] \
    || fail "unexpected output: $(cat "$out")"
kill "$xvfb_pid"
xvfb_pid=""
unset DISPLAY

# No provider, so no widgets.
echo "<Providers/>" >"$app/providers/providers.xml"
status=0
"$scripts/run-device" --wait 3 "$app" "$KELVANE_TEST_SCRATCH/blank.png" >"$out" 2>"$err" || status=$?
[ "$status" -eq 1 ] || fail "run-device ended with $status when no widgets show"
[ ! -e "$KELVANE_TEST_SCRATCH/blank.png" ] || fail "a picture was taken of a device without widgets"
grep -q "the widgets did not show within 3 seconds" "$err" || fail "no message: $(cat "$err")"
echo "PASS"

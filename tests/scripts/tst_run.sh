#!/bin/sh
# scripts/run-device without a display, on a copy of the application
# directory whose sample widgets are edited: it ends with the picture once
# the widgets show, and with status 1 and a message when none show in time.
#   tst_run.sh SCRIPTS_DIR APP_DIR FIXTURES_DIR
set -e
scripts="$1"
app="$KELVANE_TEST_SCRATCH/app"
cp -R "$2" "$app"
cp "$3/board.xml" "$app/widgets/sample.xml"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

"$scripts/run-device" --wait 60 "$app" "$KELVANE_TEST_SCRATCH/shown.png" >"$KELVANE_TEST_SCRATCH/out" \
    || fail "run-device ended with $? though the widgets show"
[ -s "$KELVANE_TEST_SCRATCH/shown.png" ] || fail "no picture"
grep -q "its picture is $KELVANE_TEST_SCRATCH/shown.png" "$KELVANE_TEST_SCRATCH/out" || fail "the picture was not named"
! grep -q "^screen " "$KELVANE_TEST_SCRATCH/out" || fail "the device shell's screen line was printed"

# No provider, so no widgets.
echo "<Providers/>" >"$app/providers/providers.xml"
status=0
"$scripts/run-device" --wait 3 "$app" "$KELVANE_TEST_SCRATCH/blank.png" 2>"$KELVANE_TEST_SCRATCH/err" || status=$?
[ "$status" -eq 1 ] || fail "run-device ended with $status when no widgets show"
[ ! -e "$KELVANE_TEST_SCRATCH/blank.png" ] || fail "a picture was taken of a device without widgets"
grep -q "the widgets did not show within 3 seconds" "$KELVANE_TEST_SCRATCH/err" || fail "no message: $(cat "$KELVANE_TEST_SCRATCH/err")"
echo "PASS"

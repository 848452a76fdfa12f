#!/bin/sh
# scripts/run and scripts/build in a tree of their own, with stand-ins for
# cmake, the package set-up and run-device: run writes the build's progress
# to build/build.log and says so in one line, shows the log's end when the
# build fails, and build runs JOBS compile jobs (one a processor by default).
#   tst_build.sh SCRIPTS_DIR
set -e
tree="$KELVANE_TEST_SCRATCH/tree"
fakes="$KELVANE_TEST_SCRATCH/bin"
mkdir -p "$tree/scripts" "$fakes"
cp "$1/run" "$1/build" "$tree/scripts/"
printf '#!/bin/sh\n' >"$tree/scripts/setup"
printf '#!/bin/sh\necho "run-device $*"\n' >"$tree/scripts/run-device"
# cmake: "--build" prints forty lines of progress and the arguments, and
# fails when CMAKE_FAILS is set.
cat >"$fakes/cmake" <<'FAKE'
#!/bin/sh
[ "$1" = "--build" ] || exit 0
for n in $(seq 40); do echo "progress line $n"; done
echo "cmake $*"
[ -z "$CMAKE_FAILS" ]
FAKE
chmod +x "$tree/scripts/setup" "$tree/scripts/run-device" "$fakes/cmake"
export PATH="$fakes:$PATH"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
out="$KELVANE_TEST_SCRATCH/out"
err="$KELVANE_TEST_SCRATCH/err"
log="$tree/build/build.log"

unset JOBS
"$tree/scripts/run" --keep --today-below-task-bar >"$out" 2>"$err" || fail "run ended with $?: $(cat "$err")"
printf '%s\n' "Building; the progress goes to $log" \
    "run-device --keep $tree/build/app $tree/build/screenshot.png --today-below-task-bar" >"$KELVANE_TEST_SCRATCH/expected"
cmp -s "$out" "$KELVANE_TEST_SCRATCH/expected" || fail "unexpected output: $(cat "$out")"
[ ! -s "$err" ] || fail "unexpected errors: $(cat "$err")"
grep -qx "progress line 1" "$log" || fail "no progress in the log"
grep -qx "cmake --build build --parallel $(nproc)" "$log" || fail "not one job a processor: $(tail -n 1 "$log")"

JOBS=3 "$tree/scripts/build" >"$out" 2>&1 || fail "build ended with $?"
grep -qx "cmake --build build --parallel 3" "$out" || fail "JOBS=3 not passed on: $(tail -n 1 "$out")"

status=0
CMAKE_FAILS=1 "$tree/scripts/run" >"$out" 2>"$err" || status=$?
[ "$status" -eq 1 ] || fail "run ended with $status after a failed build"
[ "$(cat "$out")" = "Building; the progress goes to $log" ] || fail "unexpected output: $(cat "$out")"
grep -q "The build failed" "$err" || fail "no word of the failure: $(cat "$err")"
grep -qx "progress line 40" "$err" || fail "the log's end not shown: $(cat "$err")"
! grep -qx "progress line 1" "$err" || fail "the whole log shown"
echo "PASS"

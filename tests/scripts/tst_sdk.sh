#!/bin/sh
# Installs the build into a prefix, checks the installed headers and the
# package's version, builds the sample provider on its own against it with
# find_package(KelvaneCore), puts that provider in place of the installed one
# and starts the system from the installed application directory: the
# widgets that the provider loads must show.
#   tst_sdk.sh BUILD_DIR SOURCE_DIR FIXTURES_DIR
set -e
build="$1"
source="$2"
prefix="$KELVANE_TEST_SCRATCH/prefix"
provider="$KELVANE_TEST_SCRATCH/provider"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install"

# The plug-in headers are complete without the host's own.
include="$(dirname "$(find "$prefix" -name IApplication.h)")"
for host in Application.h AppContainer.h; do
    [ ! -e "$include/$host" ] || fail "the host header $host is installed"
done
for header in $(sed -n 's/^#include [<"]\([A-Za-z0-9_]*\.h\)[>"].*/\1/p' "$include"/*.h | sort -u); do
    [ -f "$include/$header" ] || fail "an installed header includes $header, which is not installed"
done

# The package answers for its version: 1.0 is found, 2 is not.
versions="$KELVANE_TEST_SCRATCH/versions"
mkdir -p "$versions"
cat >"$versions/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.16)
project(versions LANGUAGES CXX)
find_package(KelvaneCore ${WANTED} REQUIRED)
EOF
cmake -S "$versions" -B "$versions/1" -DWANTED=1.0 -DCMAKE_PREFIX_PATH="$prefix" >"$versions/1.log" 2>&1 \
    || { cat "$versions/1.log" >&2; fail "find_package(KelvaneCore 1.0)"; }
! cmake -S "$versions" -B "$versions/2" -DWANTED=2 -DCMAKE_PREFIX_PATH="$prefix" >"$versions/2.log" 2>&1 \
    || fail "find_package(KelvaneCore 2) found version 1"
grep -q "version: 1\.0\.0" "$versions/2.log" || { cat "$versions/2.log" >&2; fail "no version 1.0.0 to refuse"; }

cmake -S "$source/examples/provider" -B "$provider" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$KELVANE_TEST_SCRATCH/configure.log" 2>&1 \
    || { cat "$KELVANE_TEST_SCRATCH/configure.log" >&2; fail "configuring the provider"; }
cmake --build "$provider" >"$KELVANE_TEST_SCRATCH/build.log" 2>&1 \
    || { cat "$KELVANE_TEST_SCRATCH/build.log" >&2; fail "building the provider"; }

app="$(dirname "$(find "$prefix" -name KVLX.exe)")"
[ -f "$app/providers/providers.xml" ] || fail "no application directory in $prefix"
rm "$app/providers/sample.dll"
cp "$provider/sample.dll" "$app/providers/sample.dll"
cp "$3/board.xml" "$app/widgets/sample.xml"
"$source/scripts/run-device" --wait 60 "$app" "$KELVANE_TEST_SCRATCH/device.png" >/dev/null \
    || fail "the installed system showed no widgets"
echo "PASS"

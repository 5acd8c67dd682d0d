#!/usr/bin/env bash
# Builds and runs every test headless: once with AddressSanitizer and
# UndefinedBehaviorSanitizer, the fuzz harnesses briefly, then the normal
# build (whose summary ends the output).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

configure_and_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs" >/dev/null
}

# Most tests spend their time in the program's real waits, so they run side
# by side, a few more than there are processors.
parallel=$(( jobs * 2 ))
[ "$parallel" -lt 4 ] && parallel=4
[ "$parallel" -gt 16 ] && parallel=16

configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug -DQUORVEN_SANITIZE=ON
echo "== tests with AddressSanitizer and UndefinedBehaviorSanitizer"
ctest --test-dir build-asan -j"$parallel" --output-on-failure

# The readers meet hostile input here: each harness runs a short bounded time.
echo "== fuzzing each reader for ${FUZZ_SECONDS:-20} s"
FUZZ_SECONDS=${FUZZ_SECONDS:-20} ./scripts/fuzz.sh

configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== tests"
ctest --test-dir build -j"$parallel" --output-on-failure

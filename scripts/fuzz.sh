#!/usr/bin/env bash
# make fuzz: every harness at once, each first on its seeds, then for
# FUZZ_SECONDS (default 180), in build-fuzz. Given a build tree that already
# holds the harnesses (the clang sanitizer build of scripts/test.sh), runs
# them there as they were built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
tree=${1:-}
if [ -z "$tree" ]; then
  tree=build-fuzz
  seconds=${FUZZ_SECONDS:-180}
  CC=clang CXX=clang++ cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=Debug -DQUORVEN_FUZZ=ON \
    -DQUORVEN_FUZZ_SECONDS="$seconds" >/dev/null
  cmake --build "$tree" -j"$(nproc)" >/dev/null
fi
harnesses=$(ctest --test-dir "$tree" -N -L fuzz | sed -n 's/^Total Tests: //p')
ctest --test-dir "$tree" -L fuzz -j"$harnesses" --output-on-failure -V 2>&1 | grep -E '^[0-9]+: fuzz_|CRASH|ERROR|SUMMARY|runtime error|tests passed|tests failed' | sed 's/^[0-9]*: //'

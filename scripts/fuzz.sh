#!/usr/bin/env bash
# make fuzz: every harness at once, each first on its seeds, then for
# FUZZ_SECONDS (default 180).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${FUZZ_SECONDS:-180}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DQUORVEN_FUZZ=ON \
  -DQUORVEN_FUZZ_SECONDS="$seconds" >/dev/null
cmake --build build-fuzz -j"$(nproc)" >/dev/null
harnesses=$(ctest --test-dir build-fuzz -N | sed -n 's/^Total Tests: //p')
ctest --test-dir build-fuzz -j"$harnesses" --output-on-failure -V 2>&1 | grep -E '^[0-9]+: fuzz_|CRASH|ERROR|SUMMARY|runtime error|tests passed|tests failed' | sed 's/^[0-9]*: //'

#!/usr/bin/env bash
# Builds and runs every test headless, warnings counting as errors: the
# build with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer
# (clang, so that it holds the fuzz harnesses too), the layer check, each
# fuzz harness on its seeds and briefly beyond, and the normal build, whose
# summary ends the output. When a step fails, the last lines name it, and
# the tests that failed in it.
#
# The tests spend their time in the program's real waits, not on the
# processor, so each build's tests run while the next piece is compiled or
# fuzzed beside them at the lowest priority; the results are printed in order.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export FUZZ_SECONDS=${FUZZ_SECONDS:-5}
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# Many more tests at a time than there are processors, as they mostly wait
# out the program's real timings. The normal build's tests run last, when
# nothing is compiled beside them and each takes little processor time, so
# they can run more at a time.
parallel=$(( jobs * 2 ))
[ "$parallel" -lt 16 ] && parallel=16
[ "$parallel" -gt 24 ] && parallel=24
parallel_last=32

configure() {
  local dir=$1; shift
  # A new build tree uses Ninja, which keeps the processors busier; an
  # existing one keeps its generator.
  [ -f "$dir/CMakeCache.txt" ] || set -- -G Ninja "$@"
  cmake -S . -B "$dir" -DQUORVEN_WERROR=ON "$@" >"$logs/configure-$dir" 2>&1 ||
    { cat "$logs/configure-$dir"; return 1; }
}
# The compiler's complaints are the only output worth showing.
build() {
  nice -n "$1" cmake --build "$2" -j"$jobs" >"$logs/build-$2" 2>&1 ||
    { grep -v -E '^\[[0-9/ %]+\]' "$logs/build-$2"; return 1; }
}
tests() {
  ctest --test-dir "$1" -LE fuzz -j"$2" --output-on-failure >"$logs/tests-$1" 2>&1
}
# The tests a ctest log lists as failed, "tst_a, tst_b".
failed_tests() {
  local names
  names=$(./scripts/failed-tests.sh "$1" | paste -sd, - | sed 's/,/, /g')
  echo "${names:-none named, see above}"
}
# The last line of a run that stops at a step.
stop() {
  echo "== failed: $1"
  exit 1
}
# Each step's status goes to its own file, read once all have ended.
run() {
  local name=$1; shift
  "$@" >"$logs/$name" 2>&1
  echo $? >"$logs/$name.status"
}
step_failed() { [ "$(cat "$logs/$1.status")" -ne 0 ]; }
asan_failure() { echo "tests with the sanitizers: $(failed_tests "$logs/tests-build-asan")"; }

# A sanitizer tree first configured with another compiler cannot switch.
if [ -f build-asan/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' build-asan/CMakeCache.txt; then
  echo "== build-asan was made with another compiler; starting it afresh with clang"
  rm -rf build-asan
fi
# Line tables only (-g1): a sanitizer's or a crash's stack trace still names
# every function, file and line, and the compiler writes a fraction of the
# debug information, which was a good part of the build's time.
CC=clang CXX=clang++ configure build-asan -DCMAKE_BUILD_TYPE=Debug -DQUORVEN_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DQUORVEN_FUZZ_SECONDS="$FUZZ_SECONDS" &
asan_configured=$!
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" ||
  stop "configuring the normal build"
wait $asan_configured || stop "configuring the sanitizer build"

echo "== building with the sanitizers"
build 0 build-asan || stop "building with the sanitizers"

run asan tests build-asan "$parallel" &
asan_tests=$!
echo "== building the normal build beside the sanitizer build's tests"
if ! build 19 build; then
  wait $asan_tests
  step_failed asan && echo "== failed: $(asan_failure)"
  stop "building the normal build"
fi
wait $asan_tests

run normal tests build "$parallel_last" &
run layers nice -n 19 ./scripts/check-layers.sh &
run fuzz nice -n 19 ./scripts/fuzz.sh build-asan &
wait

echo "== tests with AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer"
cat "$logs/tests-build-asan"
echo "== layers"
cat "$logs/layers"
echo "== fuzzing each harness on its seeds, then for ${FUZZ_SECONDS} s"
cat "$logs/fuzz"
echo "== tests"
cat "$logs/tests-build"
# The normal build's summary above may say "100% tests passed" while an
# earlier step failed: the last lines say what did.
failures=()
step_failed asan && failures+=("$(asan_failure)")
step_failed layers && failures+=("the layer check")
step_failed fuzz && failures+=("fuzzing (above)")
step_failed normal && failures+=("tests: $(failed_tests "$logs/tests-build")")
[ ${#failures[@]} -eq 0 ] && exit 0
for failure in "${failures[@]}"; do echo "== failed: $failure"; done
exit 1

#!/usr/bin/env bash
# make stress: the test programs whose drills hang on the program's real
# timings (a unit that answers late, in pieces, twice, not at all, or hangs
# up; a wait that must run out) run STRESS_ROUNDS times (default 5) on two
# processors while a busy loop holds each of them, as on a loaded build
# machine. A drill that passes only on an idle machine fails here.
#
#   scripts/stress.sh [BUILD_DIR [PROGRAM...]]
#
# BUILD_DIR defaults to build-asan when it has been configured, else build;
# the build is brought up to date first. STRESS_CORES picks the processors
# (default the machine's last two, such as 13,14), STRESS_JOBS how many tests
# run at a time on them (default 6: they mostly wait). Each round's ctest
# output stays in BUILD_DIR/stress/. Exit 1 when any run failed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

dir=${1:-}
[ $# -gt 0 ] && shift
if [ -z "$dir" ]; then
  dir=build
  [ -f build-asan/CMakeCache.txt ] && dir=build-asan
fi
programs=("$@")
if [ ${#programs[@]} -eq 0 ]; then
  programs=(
    # The operations' drills: late, split, repeated and stray replies,
    # silence, hang-ups, Stop during a wait.
    tst_erase tst_lock tst_late_replies tst_stray_replies tst_stop tst_fault_drills tst_outcome
    tst_program tst_auto tst_read tst_verify
    # The link's waits and the port's latency, detection's fixed wait.
    tst_transport tst_port_latency tst_detection
    # The simulated unit's own pacing.
    tst_sim
    # quorven-cli and the station as child processes, with slow or failing units and signals.
    tst_cli_exit_codes tst_cli_reports tst_cli_stop tst_cli_round_trip tst_cli_rounds tst_station tst_station_serial
    tst_station_workers tst_station_jobs tst_line
    # The station window, its workers killed and stopped from the keyboard,
    # also on a real X server, where the keyboard comes a moment late.
    tst_station_window tst_station_window_xcb
  )
fi
rounds=${STRESS_ROUNDS:-5}
jobs=${STRESS_JOBS:-6}
processors=$(nproc)
if [ -n "${STRESS_CORES:-}" ]; then
  cores=$STRESS_CORES
elif [ "$processors" -ge 2 ]; then
  cores="$((processors - 2)),$((processors - 1))"
else
  cores=0
fi

if [ ! -f "$dir/CMakeCache.txt" ]; then
  if [ "$dir" = build-asan ]; then
    CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DQUORVEN_WERROR=ON -DCMAKE_BUILD_TYPE=Debug \
      -DQUORVEN_SANITIZE=ON -DCMAKE_CXX_FLAGS_DEBUG=-g1 >/dev/null || exit 1
  else
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 1
  fi
fi
echo "== bringing $dir up to date"
cmake --build "$dir" -j"$processors" >"$dir/stress-build.log" 2>&1 ||
  { grep -v -E '^\[[0-9/ %]+\]' "$dir/stress-build.log"; exit 1; }

# A program runs as one ctest entry or as shares, name_1 to name_n.
regex="^($(IFS='|'; echo "${programs[*]}"))(_[0-9]+)?\$"
for program in "${programs[@]}"; do
  if ! ctest --test-dir "$dir" -N -R "^${program}(_[0-9]+)?\$" | grep -q '^Total Tests: [1-9]'; then
    echo "stress: $dir has no test $program" >&2
    exit 1
  fi
done

logs=$dir/stress
rm -rf "$logs"
mkdir -p "$logs"
loops=()
stop_loops() { [ ${#loops[@]} -eq 0 ] || kill "${loops[@]}" 2>/dev/null; }
trap stop_loops EXIT
trap 'exit 130' INT TERM
for core in ${cores//,/ }; do
  taskset -c "$core" bash -c 'while :; do :; done' &
  loops+=($!)
done

export QT_QPA_PLATFORM=offscreen
declare -A failed
for program in "${programs[@]}"; do failed[$program]=0; done
echo "== ${#programs[@]} programs, $rounds rounds, $jobs at a time on processors $cores beside ${#loops[@]} busy loops"
for round in $(seq 1 "$rounds"); do
  log=$logs/round-$round.log
  taskset -c "$cores" ctest --test-dir "$dir" -R "$regex" -j"$jobs" --output-on-failure >"$log" 2>&1
  status=$?
  mapfile -t entries < <(./scripts/failed-tests.sh "$log")
  declare -A hit=()
  for entry in "${entries[@]}"; do
    for program in "${programs[@]}"; do
      [[ $entry =~ ^${program}(_[0-9]+)?$ ]] && hit[$program]=1
    done
  done
  if [ "$status" -ne 0 ] && [ ${#entries[@]} -eq 0 ]; then
    echo "stress: ctest ended with status $status and named no failed test; see $log" >&2
    exit 1
  fi
  for program in "${!hit[@]}"; do failed[$program]=$((failed[$program] + 1)); done
  echo "== round $round of $rounds: ${#entries[@]} failed${entries[*]:+: ${entries[*]}}"
  unset hit
done

echo "== results in $dir ($logs)"
bad=()
for program in "${programs[@]}"; do
  printf '%-22s %d passed, %d failed\n' "$program" $((rounds - failed[$program])) "${failed[$program]}"
  [ "${failed[$program]}" -eq 0 ] || bad+=("$program")
done
if [ ${#bad[@]} -gt 0 ]; then
  echo "== failed under load: ${bad[*]}"
  exit 1
fi
echo "== every run passed"

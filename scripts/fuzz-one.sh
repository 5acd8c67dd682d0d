#!/usr/bin/env bash
# Runs one libFuzzer harness on a scratch copy of its seeds, which it replays
# first, then for a bounded time, and prints one line: the seeds, the
# executions run and whether anything crashed.
set -uo pipefail
harness=$1 seeds=$2 seconds=$3
name=$(basename "$harness")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
artifacts="$(dirname "$harness")/fuzz-artifacts"
mkdir -p "$artifacts" "$work/corpus"
cp -r "$seeds"/. "$work/corpus/" 2>/dev/null || true

"$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$artifacts/$name-" "$work/corpus" >"$work/log" 2>&1
status=$?
runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/log" | grep -o '[0-9]*$' | tail -n 1)
seed_count=$(find "$seeds" -type f | wc -l)
if [ $status -eq 0 ]; then
  echo "$name: $seed_count seeds replayed, ${runs:-0} executions in ${seconds} s, nothing crashed"
else
  echo "$name: CRASH or hang after ${runs:-?} executions (exit $status); input saved in $artifacts"
  grep -E 'ERROR|SUMMARY|runtime error|Test unit written' "$work/log" | head -n 20
fi
exit $status

#!/usr/bin/env bash
# Runs share I of N of a test of a folder's test program: every N-th of its
# data rows, a function without rows counting as one row, so that one test's
# long drills run as several ctest entries side by side. The rows are listed
# by the test itself, so each of them is in exactly one share.
#   run-share.sh PROGRAM TEST I N
set -uo pipefail
program=$1 test=$2 share=$3 shares=$4
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
if ! listing=$("$program" "$test" -datatags 2>"$errors"); then
  cat "$errors" >&2
  echo "run-share: $test of $program could not list its rows" >&2
  exit 1
fi
# "Class function tag words" becomes "function:tag words"; "Class function" stays "function".
mapfile -t rows < <(sed -E 's/^[^ ]+ ([^ ]+) (.*)$/\1:\2/; t; s/^[^ ]+ ([^ ]+)$/\1/' <<<"$listing")
picked=()
for i in "${!rows[@]}"; do
  [ $((i % shares)) -eq $((share - 1)) ] && picked+=("${rows[$i]}")
done
if [ ${#picked[@]} -eq 0 ]; then
  echo "run-share: share $share of $shares of $test holds no rows" >&2
  exit 1
fi
exec "$program" "$test" "${picked[@]}"

#!/usr/bin/env bash
# Starts the program in build/run/ against the simulated programmer unit.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
run="$build/run"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: QUORVEN is a desktop program and needs one."
  echo "To run it on a virtual display instead:  xvfb-run -a make run"
  exit 1
fi

# Installation data is copied the first time only: saved settings survive.
mkdir -p "$run"
for f in "$root"/data/*; do
  [ -e "$run/$(basename "$f")" ] || cp "$f" "$run/"
done

# The configured COM number reaches the simulated unit through QUORVEN_COM<n>.
port=$(head -n 1 "$run/quorven.cfg" | cut -d, -f1 | tr -dc '0-9')
chip="$run/sim-chip.bin"
load=()
[ -f "$chip" ] && load=(--load "$chip")
"$build/quorven-sim" --link "$run/programmer.tty" --log "$run/sim-frames.log" --dump "$chip" "${load[@]}" >/dev/null &
sim=$!
trap 'kill $sim 2>/dev/null; wait $sim 2>/dev/null || true' EXIT
for _ in $(seq 50); do [ -e "$run/programmer.tty" ] && break; sleep 0.1; done

cd "$run"
env "QUORVEN_COM${port:-1}=$run/programmer.tty" "$build/quorven"

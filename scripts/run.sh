#!/usr/bin/env bash
# Starts the program from the build tree as `quorven --demo` starts it once
# installed: in its own folder (build/run/quorven/), seeded from data/ with
# whatever is missing, against the simulated programmer unit.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: QUORVEN is a desktop program and needs one."
  echo "To run it on a virtual display instead:  xvfb-run -a make run"
  exit 1
fi

XDG_DATA_HOME="$build/run" exec "$build/launcher/quorven" --demo

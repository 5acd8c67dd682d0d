#!/usr/bin/env bash
# Saves pictures of the program's windows into docs/screenshots/: the real
# windows on a virtual X display (Xvfb), talking to the simulated unit.
#   scripts/screenshots.sh [SHOT...]      (no names: every window)
# QUORVEN_BUILD_DIR chooses the build folder (default build/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVEN_BUILD_DIR:-$root/build}

configure=()
[ -f "$build/CMakeCache.txt" ] || configure=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
cmake -S "$root" -B "$build" "${configure[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target quorven-shots quorven-sim >/dev/null

# A screen large enough for every window, at the usual 96 dots per inch.
xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" \
  env QT_QPA_PLATFORM=xcb "$build/quorven-shots" --data "$root/data" --out "$root/docs/screenshots" "$@"

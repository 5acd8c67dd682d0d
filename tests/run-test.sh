#!/usr/bin/env bash
# Runs a test program (or run-share.sh and its program) with a data folder
# of its own: the programs it starts keep their default files (the station
# database, the serial files) in $XDG_DATA_HOME/quorven, which must be
# neither the user's nor another test's.
set -uo pipefail
XDG_DATA_HOME=$(mktemp -d)
export XDG_DATA_HOME
trap 'rm -rf "$XDG_DATA_HOME"' EXIT
"$@"

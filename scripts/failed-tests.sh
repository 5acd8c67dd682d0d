#!/usr/bin/env bash
# The tests a ctest log lists as failed, one name a line: the entries
# "  12 - tst_stray_replies_3 (Failed)" below "The following tests FAILED:".
sed -n '/^The following tests FAILED:/,$s/^[[:space:]]*[0-9]* - \([^ ]*\) .*/\1/p' "$1"

/*
 * Counts records as passed, failed or not started, and words the yield.
 */
#include "production/ChipTally.h"

void ChipTally::Add(const ChipRecord& r) {
  if (r.result == NotStartedResult) {
    ++notStarted;
    return;
  }
  ++chips;
  if (r.exitCode == 0) ++passed;
}

// 100.0 makes the division a floating one: 2 of 3 gives "66.7".
QString YieldText(int passed, int chips) { return chips ? QString::number(100.0 * passed / chips, 'f', 1) : "-"; }

#pragma once
#include <QString>

#include "production/ChipRecord.h"

// The chips of some records as the history's summary counts them: a chip
// not started is no chip, and every chip that did not pass failed.
struct ChipTally {
  int chips = 0, passed = 0, notStarted = 0;
  int Failed() const { return chips - passed; }
  void Add(const ChipRecord& record);
};

// passed of chips in percent, with one decimal; "-" with no chips.
QString YieldText(int passed, int chips);

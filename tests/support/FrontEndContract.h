#pragma once
#include <QList>
#include <QString>

#include "app/DeviceInfo.h"
#include "ops/OperationTable.h"

// What every front end must send for an operation on a device: the window
// program's function window and the command line run each row on a fresh
// unit, and their frames must be the same, byte for byte.
struct ContractCase {
  QString name;
  Operation operation;
  DeviceInfo device;
  // The unit's chip at the start: a pattern that tells every address apart, or erased.
  bool patternChip = false;
  // The Auto sequence, for the Auto rows.
  QList<int> autoSteps;
};

// Program, Verify and Auto work on a buffer loaded, after a clear, from a
// binary file holding ChipPattern of the device's size.
const QList<ContractCase>& FrontEndContract();

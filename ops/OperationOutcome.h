#pragma once
#include <QString>
#include <cstdint>

#include "ops/OperationTable.h"

// How a run of the function window's dispatcher ended, as a value: the
// window shows it the way it always has, the command line turns it into an
// exit code. No front end reads the message lines to learn it.
struct OperationOutcome {
  enum Result {
    Succeeded,
    // The chip answered and failed: a blank, program or verify error.
    ChipFailure,
    // No reply, a short or out-of-step reply, a lost line, no port.
    CommunicationFailure,
    // Nothing was sent: no device selected, a record outside the design, or
    // an operation the device's algorithm does not support.
    Refused,
    // The user stopped the run between two exchanges; the session was closed.
    Stopped,
  };

  Result result = Succeeded;
  // The operation the outcome belongs to; inside Auto, the step that ended it.
  Operation operation = Operation::Read;
  // ChipFailure: the address of the first failing byte; -1 when the
  // programmer reported none it could be read from.
  int32_t address = -1;
  // ChipFailure of a blank check or verify: the byte expected there and the
  // byte the chip returned; -1 when the failure was not a comparison.
  int expected = -1;
  int found = -1;
  // Refused: why, in words a user can act on.
  QString reason;

  bool Ok() const { return result == Succeeded; }
};

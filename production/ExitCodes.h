#pragma once
#include <QString>

#include "ops/OperationOutcome.h"

// What the command line's exit status tells a script. A chip that failed and
// a line that died are told apart, because a production script retries the
// one and stops the station for the other.
enum ExitCode {
  ExitSucceeded = 0,
  // The chip answered and failed: a blank, program or verify error, a failing Auto step.
  ExitChipFailed = 1,
  // No unit, a port that cannot be opened, no reply, a lost line.
  ExitLinkFailed = 2,
  // Usage, file or catalogue error; nothing was sent.
  ExitUsage = 3,
  // The device is outside the design or its algorithm does not support the operation.
  ExitRefused = 4,
  // Stopped by SIGINT, SIGTERM or SIGHUP after the session was closed.
  ExitStopped = 130,
};

ExitCode ExitCodeFor(OperationOutcome::Result result);

// Of several chips' codes, the one that tells the most: a stop, then a dead
// line, then a refusal, then a failed chip.
ExitCode WorseExitCode(ExitCode a, ExitCode b);

// "succeeded", "chip failure", ... as the JSON result and the log say it.
QString ResultName(ExitCode code);

/*
 * Maps an operation's outcome to the process's exit code, ranks the codes of several chips and
 * names them. A value outside the enumerations counts as a communication failure in all three
 * switches.
 */
#include "production/ExitCodes.h"

ExitCode ExitCodeFor(OperationOutcome::Result result) {
  switch (result) {
    case OperationOutcome::Succeeded:
      return ExitSucceeded;
    case OperationOutcome::ChipFailure:
      return ExitChipFailed;
    case OperationOutcome::CommunicationFailure:
      return ExitLinkFailed;
    case OperationOutcome::Refused:
      return ExitRefused;
    case OperationOutcome::Stopped:
      return ExitStopped;
  }
  return ExitLinkFailed;
}

// The codes' own numbers do not give the order: ExitRefused is 4 and ranks 2, while ExitLinkFailed
// is 2 and ranks 4.
static int Severity(ExitCode code) {
  switch (code) {
    case ExitSucceeded:
      return 0;
    case ExitChipFailed:
      return 1;
    case ExitRefused:
      return 2;
    case ExitUsage:
      return 3;
    case ExitLinkFailed:
      return 4;
    case ExitStopped:
      return 5;
  }
  return 4;
}

// On a tie a stays, so codes can be folded one by one, starting from ExitSucceeded.
ExitCode WorseExitCode(ExitCode a, ExitCode b) { return Severity(b) > Severity(a) ? b : a; }

QString ResultName(ExitCode code) {
  switch (code) {
    case ExitSucceeded:
      return "succeeded";
    case ExitChipFailed:
      return "chip failure";
    case ExitLinkFailed:
      return "communication failure";
    case ExitUsage:
      return "usage or file error";
    case ExitRefused:
      return "refused";
    case ExitStopped:
      return "stopped";
  }
  return "communication failure";
}

#include <algorithm>

#include "app/modFunc.h"
#include "ops/DeviceOperations.h"

using namespace modFunc;

namespace {

enum StepCode { ReadStep, EraseStep, BlankStep, ProgramStep, VerifyStep, LockStep };

}  // namespace

void DeviceOperations::RunAuto() {
  AutoStep = 1;
  const int steps = std::min<int>(AutoCount, MaxAutoSteps);
  if (steps < 1) return;
  for (;;) {
    RunStep(AutoSteps[AutoStep]);
    EndSession();
    if (OpFailed) return;
    // The sixth and every later step share the last line.
    MsgLine = int16_t(std::min(MsgLine + 1, MsgLines - 1));
    AutoStep += 1;
    if (AutoStep > steps) return;
  }
}

void DeviceOperations::RunStep(int code) {
  switch (code) {
    case ReadStep:
      ReadDevice();
      break;
    case EraseStep:
      EraseDevice();
      break;
    case BlankStep:
      BlankCheck();
      break;
    case ProgramStep:
      ProgramDevice();
      break;
    case VerifyStep:
      VerifyDevice();
      break;
    case LockStep:
      LockRuns();
      break;
    default:
      // An unknown code runs nothing but still takes its line.
      break;
  }
}

#include <algorithm>

#include "app/modFunc.h"
#include "ops/DeviceOperations.h"
#include "ops/FunctionView.h"

using namespace modFunc;

void DeviceOperations::RunAuto() {
  AutoStep = 1;
  const int steps = std::min<int>(AutoCount, MaxAutoSteps);
  if (steps < 1) {
    outcome.result = OperationOutcome::Refused;
    outcome.reason = "The Auto sequence has no steps.";
    return;
  }
  for (;;) {
    const int code = AutoSteps[AutoStep];
    const std::optional<Operation> known = OperationOfAutoCode(code);
    step = {};
    step.operation = known.value_or(Operation::Auto);
    // Between two steps no session is open: a stop ends the sequence here
    // without another closing.
    if (stopRequested) throw StopRequested{};
    if (LineLost()) {
      outcome = step;
      view.StepEnded(step);
      return;
    }
    if (known) {
      RunStep(step.operation);
    } else {
      // An unknown code runs nothing but still takes its line and its closing.
      step.result = OperationOutcome::Refused;
      step.reason = QString("The Auto sequence holds the unknown step code %1.").arg(code);
    }
    EndSession();
    view.StepEnded(step);
    // The step that ends the sequence gives its outcome; before that, the
    // first step that did not succeed.
    if (!step.Ok() && (outcome.Ok() || OpFailed)) outcome = step;
    if (OpFailed) return;
    // The sixth and every later step share the last line.
    MsgLine = int16_t(std::min(MsgLine + 1, MsgLines - 1));
    AutoStep += 1;
    if (AutoStep > steps) return;
  }
}

void DeviceOperations::RunStep(Operation operation) {
  try {
    RunOperation(operation);
  } catch (const OutOfStep&) {
    LinkFailure();
  }
}

void DeviceOperations::RunOperation(Operation operation) {
  if (const auto run = OperationInfoOf(operation).run) (this->*run)();
}

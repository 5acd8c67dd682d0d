#include "cli/ChipSteps.h"

#include "cli/ProgressMeter.h"

void ChipSteps::Started(const QString& label) {
  steps.append({label, QString(), 0});
  clock.start();
  open = true;
}

void ChipSteps::Ended(const QString& messageText) {
  const QString label = ProgressMeter::Label(messageText);
  // A line that never showed progress (a refusal, an Auto step's verdict) is a step of its own.
  if (!open || steps.isEmpty() || steps.last().name != label) Started(label);
  ChipStep& step = steps.last();
  step.result = messageText.mid(label.size()).trimmed();
  step.seconds = clock.nsecsElapsed() / 1e9;
  open = false;
}

QList<ChipStep> ChipSteps::Take() {
  open = false;
  return std::exchange(steps, {});
}

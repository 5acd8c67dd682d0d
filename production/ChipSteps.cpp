#include "production/ChipSteps.h"

QString StepLabel(const QString& messageText) {
  const int dots = messageText.indexOf("...");
  return dots < 0 ? messageText : messageText.left(dots + 3);
}

void ChipSteps::Started(const QString& label) {
  steps.append({label, QString(), 0});
  clock.start();
  open = true;
}

void ChipSteps::Ended(const QString& messageText) {
  // A line that never showed progress (an Auto step's verdict) is a step of its own.
  if (!open || steps.isEmpty()) Started(StepLabel(messageText));
  ChipStep& step = steps.last();
  // "Programming ...   OK!" repeats the step's name; "Program Error at 0100" replaces it.
  step.result = messageText.startsWith(step.name) ? messageText.mid(step.name.size()).trimmed() : messageText;
  step.seconds = clock.nsecsElapsed() / 1e9;
  open = false;
}

QList<ChipStep> ChipSteps::Take() {
  open = false;
  return std::exchange(steps, {});
}

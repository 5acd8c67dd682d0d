/*
 * Shows progress as a bar redrawn in place or as one line per tenth. Show compares each call with
 * the last label and progress to see whether a new measure begins, and restarts the clock if so.
 * Clear also forgets the drawn line, so that the next Show paints it again even if unchanged.
 */
#include "cli/ProgressMeter.h"

#include <QtGlobal>

#include "ops/RunClock.h"
#include "production/ChipSteps.h"

namespace {
constexpr int BarCells = 24;
}  // namespace

ProgressMeter::ProgressMeter(Mode mode, FILE* out) : mode(mode), out(out) {}

QString ProgressMeter::Label(const QString& messageText) { return StepLabel(messageText); }

QString ProgressMeter::BarLine(const QString& label, int progress, qint64 elapsedMs) {
  const int p = qBound(0, progress, 100);
  const int filled = p * BarCells / 100;
  const QString bar = QString(filled, '#') + QString(BarCells - filled, '-');
  // Assumes an even pace: 25 percent after 10 seconds leaves 10 * 75 / 25 = 30 seconds. At 0
  // percent there is nothing to divide by.
  const QString left = p > 0 ? RunClock::ClockText(elapsedMs * (100 - p) / p) : QString("-:--");
  return QString("%1 [%2] %3%  %4 elapsed, %5 left")
      .arg(label, bar)
      .arg(p, 3)
      .arg(RunClock::ClockText(elapsedMs), left);
}

QString ProgressMeter::StepLine(const QString& label, int progress) {
  return label.isEmpty() ? QString("%1%").arg(progress) : QString("%1 %2%").arg(label).arg(progress);
}

void ProgressMeter::Show(const QString& text, int progress) {
  if (mode == Off) return;
  const QString now = Label(text);
  const bool fresh = progress < last || now != label || !clock.isValid();
  if (fresh) {
    clock.start();
    label = now;
    // Steps begin at 0, so 0 to 9 percent print nothing. After that 25 prints a line, 29 does not
    // and 31 does.
    last = mode == Steps ? 0 : -1;
  }
  if (mode == Steps) {
    // Each tenth once; a run that starts over (Lock's passes) counts again.
    if (progress / 10 > last / 10) Write(StepLine(label, progress) + "\n");
    last = qMax(last, progress);
    return;
  }
  last = progress;
  const QString line = BarLine(label, progress, clock.elapsed());
  if (line == drawn) return;
  drawn = line;
  Write("\r" + line + "\033[K");
}

void ProgressMeter::Clear() {
  if (mode != Bar || drawn.isEmpty()) return;
  Write("\r\033[K");
  drawn.clear();
}

void ProgressMeter::Write(const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
  std::fflush(out);
}

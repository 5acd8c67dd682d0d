#include "ops/RunClock.h"

#include <algorithm>

void RunClock::Start(int64_t now) {
  state = State::Running;
  started = sweepStarted = progressAt = now;
  sweepProgress = progress = 0;
}

void RunClock::ProgressShown(int shown, int64_t now) {
  if (state != State::Running) return;
  // An Auto step starts its bar again from the bottom; the pace of the step
  // before says nothing about this one.
  if (shown < progress) {
    sweepProgress = shown;
    sweepStarted = now;
  }
  progress = shown;
  progressAt = now;
}

void RunClock::Finish(int64_t now) {
  if (state != State::Running) return;
  state = State::Finished;
  finished = now;
}

int64_t RunClock::TimeLeft(int64_t now) const {
  const int done = progress - sweepProgress;
  const int64_t took = progressAt - sweepStarted;
  if (state != State::Running || progress >= 100 || done <= 0 || took <= 0) return -1;
  // At the pace so far, counted down from the moment the last value came.
  const int64_t leftThen = took * (100 - progress) / done;
  return std::max<int64_t>(0, leftThen - (now - progressAt));
}

QString RunClock::Text(int64_t now) const {
  switch (state) {
    case State::Idle:
      return {};
    case State::Finished:
      return "Took " + ClockText(finished - started);
    case State::Running:
      break;
  }
  QString text = ClockText(now - started) + " elapsed";
  const int64_t left = TimeLeft(now);
  // Rounded up, so that the last second of work does not read as none.
  if (left >= 0) text += ", about " + ClockText((left + 999) / 1000 * 1000) + " left";
  return text;
}

QString RunClock::ClockText(int64_t ms) {
  const int64_t seconds = std::max<int64_t>(0, ms) / 1000;
  const int64_t hours = seconds / 3600, minutes = seconds / 60 % 60, rest = seconds % 60;
  const QString tail = QString("%1").arg(rest, 2, 10, QChar('0'));
  if (hours > 0) return QString("%1:%2:").arg(hours).arg(minutes, 2, 10, QChar('0')) + tail;
  return QString("%1:").arg(minutes) + tail;
}

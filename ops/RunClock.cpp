#include "ops/RunClock.h"

#include <algorithm>
#include <numeric>

#include "app/modFunc.h"

void RunClock::Start(int64_t now) {
  state = State::Running;
  started = sweepStarted = progressAt = now;
  sweepProgress = progress = 0;
  plan.clear();
  planStep = 0;
}

void RunClock::PlanSteps(std::vector<int64_t> work) {
  plan = std::move(work);
  planStep = 0;
}

void RunClock::ProgressShown(int shown, int64_t now, int step) {
  if (state != State::Running) return;
  if (!plan.empty()) planStep = std::clamp(step, 0, int(plan.size()) - 1);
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

int64_t RunClock::PlannedTimeLeft(int64_t now) const {
  const int64_t total = std::accumulate(plan.begin(), plan.end(), int64_t(0));
  const int64_t before = std::accumulate(plan.begin(), plan.begin() + planStep, int64_t(0));
  const int shown = std::clamp(progress, 0, 100);
  // In hundredths of a unit, so that small steps still count their progress.
  const int64_t done = before * 100 + plan[size_t(planStep)] * shown;
  const int64_t took = progressAt - started;
  if (done <= 0 || took <= 0 || done >= total * 100) return -1;
  const int64_t leftThen = took * (total * 100 - done) / done;
  return std::max<int64_t>(0, leftThen - (now - progressAt));
}

int64_t RunClock::TimeLeft(int64_t now) const {
  if (state == State::Running && !plan.empty()) return PlannedTimeLeft(now);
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

std::vector<int64_t> AutoSequenceWork(int32_t size, const std::vector<OperationInfo>& rows) {
  // A session's end pauses 500 ms, about as long as a dozen blocks take.
  constexpr int64_t SessionWork = 12;
  const int64_t blocks = std::max<int64_t>(1, (int64_t(std::max(size, 0)) + 255) / 256);
  std::vector<int64_t> work;
  const int count = std::clamp<int>(modFunc::AutoCount, 0, modFunc::MaxAutoSteps);
  for (int k = 1; k <= count; ++k) {
    const std::optional<Operation> step = OperationOfAutoCode(modFunc::AutoSteps[size_t(k)], rows);
    int64_t part = 0;
    if (step) {
      switch (*step) {
        case Operation::Program:
          part = 2 * blocks;
          break;
        case Operation::Read:
        case Operation::Blank:
        case Operation::Verify:
          part = blocks;
          break;
        case Operation::Erase:
          part = 2 * SessionWork;
          break;
        default:
          part = SessionWork / 2;
          break;
      }
    }
    work.push_back(part + SessionWork);
  }
  return work;
}

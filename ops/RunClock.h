#pragma once
#include <QString>
#include <cstdint>
#include <vector>

#include "ops/OperationTable.h"

// How long a run of the function window has taken and, from the progress
// values the operations have shown, about how long the operation in
// progress still needs. The caller reads the clock and passes the time in
// milliseconds, so that the arithmetic can be tried with made-up times.
class RunClock {
public:
  void Start(int64_t now);
  // For a run of several steps (Auto): the share of the work of each, in
  // any unit, so that the estimate covers the whole run and not only the
  // step in progress. Given after Start; Start forgets it.
  void PlanSteps(std::vector<int64_t> work);
  // A progress value (0 to 100) the operations have just shown; step is the
  // index of the planned step it belongs to.
  void ProgressShown(int progress, int64_t now, int step = 0);
  void Finish(int64_t now);

  bool Running() const { return state == State::Running; }
  // Milliseconds the operation in progress (or, with planned steps, the
  // whole run) still needs; -1 while no estimate can be made (no progress
  // yet, or already at 100 of the last step).
  int64_t TimeLeft(int64_t now) const;
  // "0:12 elapsed, about 0:40 left" (or "0:12 elapsed" without an estimate)
  // during a run, "Took 0:52" after it, empty before the first run.
  QString Text(int64_t now) const;

  // m:ss, or h:mm:ss from an hour on.
  static QString ClockText(int64_t ms);

private:
  enum class State { Idle, Running, Finished };

  State state = State::Idle;
  int64_t started = 0;
  int64_t finished = 0;
  // Where the progress of the operation in progress started from, and when.
  int sweepProgress = 0;
  int64_t sweepStarted = 0;
  int progress = 0;
  int64_t progressAt = 0;
  std::vector<int64_t> plan;
  int planStep = 0;
  // Of the whole plan, at the pace the run has kept since its start.
  int64_t PlannedTimeLeft(int64_t now) const;
};

// The work of each step of the stored Auto sequence on a chip of this size,
// for RunClock::PlanSteps: what moves bytes grows with the chip (a program
// block takes two exchanges, a read, blank check or verify block one), and
// every step has its session's fixed pauses. A step is known by its code in
// the rows (Operations() unless given), wherever its row stands.
std::vector<int64_t> AutoSequenceWork(int32_t size, const std::vector<OperationInfo>& rows = Operations());

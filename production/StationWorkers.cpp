/*
 * Builds one unit for each port and starts their workers round by round, either waiting in a local
 * event loop (RunRound) or returning at once (StartRound, StartUnit). All three go through Start,
 * which ties the round's handlers to the unit they concern.
 */
#include "production/StationWorkers.h"

#include <QEventLoop>
#include <algorithm>

#include "link/PortList.h"

namespace {

// Two ports that give one name (two links of the same basename) are told apart by their paths.
QStringList UnitNames(const QStringList& ports) {
  QStringList names;
  for (const QString& p : ports) names << UnitName(p);
  for (int i = 0; i < names.size(); ++i)
    if (names.count(names[i]) > 1) {
      const QString shared = names[i];
      // Every holder of the shared name takes its path, the first one included, so none keeps the
      // ambiguous name.
      for (int k = 0; k < names.size(); ++k)
        if (names[k] == shared) names[k] = ports[k];
    }
  return names;
}

}  // namespace

StationWorkers::StationWorkers(const QStringList& ports) {
  const QStringList names = UnitNames(ports);
  for (int i = 0; i < ports.size(); ++i) {
    units.push_back(std::make_unique<StationUnit>(ports[i], names[i]));
    // The list only borrows the units; their addresses hold because each is allocated on its own.
    unitList << units.back().get();
  }
}

void StationWorkers::Start(StationUnit& unit, const Round& round, std::function<void()> afterEnded) {
  StationUnit* u = &unit;
  // The handlers are captured by copy, because the caller's Round may be gone before the worker
  // ends.
  u->Start(
      round.program, round.argumentsOf(*u), [onEvent = round.onEvent, u](const QJsonObject& event) { onEvent(*u, event); },
      [onEnded = round.onEnded, u, afterEnded = std::move(afterEnded)] {
        onEnded(*u);
        if (afterEnded) afterEnded();
      });
}

void StationWorkers::RunRound(const Round& round) {
  QEventLoop loop;
  int running = 0;
  // Counted in full before the first start, so a worker that ends early cannot bring the count to
  // zero while others are still to be started.
  for (auto& unit : units) running += unit->Retired() ? 0 : 1;
  for (auto& unit : units)
    if (!unit->Retired()) Start(*unit, round, [&running, &loop] {
        if (--running == 0) loop.quit();
      });
  round.onStarted();
  // A quit before exec has no effect, so the loop is entered only while a worker is left to end
  // it.
  if (running > 0) loop.exec();
}

void StationWorkers::StartRound(const Round& round) {
  for (auto& unit : units)
    if (!unit->Retired() && !unit->Running()) Start(*unit, round, nullptr);
  round.onStarted();
}

void StationWorkers::StartUnit(StationUnit& unit, const Round& round) {
  if (unit.Running()) return;
  Start(unit, round, nullptr);
  round.onStarted();
}

void StationWorkers::RequestStop() {
  for (auto& u : units) u->RequestStop();
}

bool StationWorkers::AllRetired() const {
  return std::all_of(units.begin(), units.end(), [](const auto& u) { return u->Retired(); });
}

ExitCode StationWorkers::WorstCode() const {
  ExitCode worst = ExitSucceeded;
  for (const auto& u : units) worst = WorseExitCode(worst, u->WorstCode());
  return worst;
}

QStringList StationWorkerArguments(const StationUnit& unit, const QString& runId, int round) {
  return {"--events", "--port", unit.Port(), "--unit", unit.Name(), "--run", runId, "--round", QString::number(round)};
}

#pragma once
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "production/ExitCodes.h"
#include "production/StationUnit.h"

// The units of a station, one a port, and their workers round after round:
// what a front end needs to run a station, whatever it shows of it.
class StationWorkers {
public:
  explicit StationWorkers(const QStringList& ports);

  const QList<StationUnit*>& Units() const { return unitList; }

  struct Round {
    QString program;
    std::function<QStringList(const StationUnit&)> argumentsOf;
    std::function<void(StationUnit&, const QJsonObject&)> onEvent;
    // Once the workers are started, and as each one has exited.
    std::function<void()> onStarted;
    std::function<void(StationUnit&)> onEnded;
  };
  // Starts a worker on every unit that is not retired and returns once all have ended.
  void RunRound(const Round& round);
  // The same without waiting, for a front end whose own event loop runs on:
  // onStarted comes once they are started, onEnded as each one has exited.
  void StartRound(const Round& round);
  // One unit's worker alone, retired or not (a window starts a tile again
  // once its operator has seen to it); not while it runs.
  void StartUnit(StationUnit& unit, const Round& round);
  // Passes the stop on to every running worker.
  void RequestStop();
  bool AllRetired() const;
  // The worst unit's code over all rounds.
  ExitCode WorstCode() const;

private:
  void Start(StationUnit& unit, const Round& round, std::function<void()> afterEnded);

  std::vector<std::unique_ptr<StationUnit>> units;
  QList<StationUnit*> unitList;
};

// What every worker of a station is told before the run's own options: to
// speak in events, on its unit's port, and which run, round and unit each
// chip's record names.
QStringList StationWorkerArguments(const StationUnit& unit, const QString& runId, int round);

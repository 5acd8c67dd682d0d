#pragma once
#include <QString>
#include <QStringList>
#include "app/Problem.h"
#include "cli/CliOptions.h"

// quorven-cli station --port P1 --port P2 [...] [OPTIONS] COMMAND [FILE]:
// what the station itself takes, and the arguments every worker gets.
struct StationOptions {
  QStringList ports;
  bool repeat = false;
  bool json = false;
  bool quiet = false;
  // Empty with --no-history.
  QString historyPath;
  // The single run's options and command, without --port, --repeat,
  // --json and --quiet; checked as a single run would check them.
  QStringList workerArguments;
  // With --job: "job run JOB", before every other word of a worker's line.
  QStringList workerCommand;
  // What each worker runs, as a single run's options; with --job the
  // options its words stand for, pinned to it.
  CliOptions job;
};

// From the station's line as the command line's parser read it.
Result<StationOptions> ParseStationOptions(const CliOptions& line);

// read with several units: "chip.hex" on unit "A" is written as "chip-A.hex".
QString UnitFileName(const QString& file, const QString& unit);

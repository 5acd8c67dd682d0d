#include "cli/StationOptions.h"

#include <QFileInfo>

#include "production/History.h"

Result<StationOptions> ParseStationOptions(const CliOptions& line) {
  const auto fail = [](const QString& why) { return Problem(why); };
  StationOptions s;
  s.ports = line.ports;
  if (s.ports.isEmpty()) return fail("station needs a --port for each unit");
  if (s.ports.removeDuplicates() > 0) return fail("station: a --port is given twice");
  s.repeat = line.repeat;
  s.json = line.json;
  s.quiet = line.quiet;
  if (!line.historyPath.isEmpty() && line.noHistory) return fail("give --history FILE or --no-history, not both");
  if (!line.noHistory) s.historyPath = line.historyPath.isEmpty() ? History::DefaultPath() : line.historyPath;
  s.workerArguments = line.workerArguments;
  // Before the job is read: its serial pool lives in the station's history.
  if (!s.historyPath.isEmpty()) s.workerArguments << "--history" << s.historyPath;
  if (line.events) return fail("station reads its workers' events itself; --events is its own");

  const auto job = ParseCliOptions(QStringList{"--port", s.ports[0]} + s.workerArguments);
  if (!job) return job.Fault();
  s.job = *job;
  if (!s.job.runId.isEmpty() || s.job.round || !s.job.unit.isEmpty())
    return fail("station names its run, its rounds and its units itself; --run, --round and --unit are its workers'");
  if (!s.job.operation || s.job.operation == Operation::Lock)
    return fail(QString("station runs program, verify, auto, erase, blank or read, not \"%1\"").arg(s.job.command));
  if (s.repeat && s.job.operation == Operation::Read) return fail("station: --repeat does not apply to read");
  // Numbers counted in each worker's memory would be handed out once per unit.
  if (s.job.serial && s.job.serialFile.isEmpty() && s.job.serialList.isEmpty() && s.job.serialPool.isEmpty())
    return fail("station: --serial needs --serial-file or --serial-list, the one place all units take their numbers"
                " from");
  return s;
}

QString UnitFileName(const QString& file, const QString& unit) {
  const QFileInfo info(file);
  const QString name = info.fileName();
  const qsizetype dot = name.lastIndexOf('.');
  const QString renamed = dot > 0 ? name.left(dot) + "-" + unit + name.mid(dot) : name + "-" + unit;
  return info.path() == "." && !file.startsWith("./") ? renamed : info.path() + "/" + renamed;
}

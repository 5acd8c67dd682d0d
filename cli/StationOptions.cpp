/*
 * Turns the station's command line into what the station keeps for itself and what it hands to its
 * workers. The workers' words are parsed once here exactly as a single run's would be, so that a
 * mistake shows before any worker starts. With a job file the words the job stands for are put in
 * front for that parse, and the result is pinned to the job.
 */
#include "cli/StationOptions.h"

#include <QFileInfo>

#include "cli/JobPin.h"
#include "cli/JobWords.h"
#include "production/History.h"
#include "production/Job.h"
#include "production/JobChecks.h"

Result<StationOptions> ParseStationOptions(const CliOptions& line) {
  const auto fail = [](const QString& why) { return Problem(why); };
  StationOptions s;
  s.ports = line.ports;
  s.workerArguments = line.workerArguments;
  std::optional<Job> pinned;
  if (!line.jobPath.isEmpty()) {
    // Checked before the job file is read, while workerArguments still holds just the words given
    // on the line.
    if (auto fault = JobRunWordsFault(s.workerArguments, "station --job")) return *fault;
    Result<Job> read = ReadJobFile(line.jobPath);
    if (!read) return read.Fault();
    pinned = *read;
    // The ports given win: a unit swapped for another on the bench runs the same job.
    if (s.ports.isEmpty())
      for (const QString& unit : pinned->units) s.ports << JobUnitPort(line.jobPath, unit);
    s.workerCommand = QStringList{"job", "run", line.jobPath};
  }
  if (s.ports.isEmpty())
    return fail(pinned ? "station needs a --port for each unit, or a job that names its units"
                       : "station needs a --port for each unit");
  // Two workers cannot share a port. Ports taken from the job are checked as well.
  if (s.ports.removeDuplicates() > 0) return fail("station: a --port is given twice");
  s.repeat = line.repeat;
  s.json = line.json;
  s.quiet = line.quiet;
  if (!line.historyPath.isEmpty() && line.noHistory) return fail("give --history FILE or --no-history, not both");
  if (!line.noHistory) s.historyPath = line.historyPath.isEmpty() ? History::DefaultPath() : line.historyPath;
  // Before the job is read: its serial pool lives in the station's history.
  if (!s.historyPath.isEmpty()) s.workerArguments << "--history" << s.historyPath;
  if (line.events) return fail("station reads its workers' events itself; --events is its own");
  if (pinned)
    if (auto fault = JobHistoryFault(*pinned, s.historyPath)) return *fault;

  const QStringList jobWords = pinned ? JobRunWords(*pinned, line.jobPath) : QStringList();
  // The first port stands in for all of them, as a single run has one; the check for an empty list
  // above makes the index valid.
  const auto job = ParseCliOptions(QStringList{"--port", s.ports[0]} + jobWords + s.workerArguments);
  if (!job) return job.Fault();
  s.job = *job;
  if (pinned) {
    if (pinned->operatorRequired && s.job.operatorText.isEmpty())
      return fail(QString("the job %1 needs the operator's name: give --operator NAME").arg(pinned->name));
    s.job.job = PinJob(*pinned, line.jobPath);
  }
  if (!s.job.runId.isEmpty() || s.job.round || !s.job.unit.isEmpty())
    return fail("station names its run, its rounds and its units itself; --run, --round and --unit are its workers'");
  // A line without an operation is refused here along with Lock.
  if (!s.job.operation || s.job.operation == Operation::Lock)
    return fail(QString("station runs program, verify, auto, erase, blank or read, not \"%1\"").arg(s.job.command));
  if (s.repeat && s.job.operation == Operation::Read) return fail("station: --repeat does not apply to read");
  // Numbers counted in each worker's memory would be handed out once per unit.
  if (s.job.serial && s.job.serialFile.isEmpty() && s.job.serialList.isEmpty() && s.job.serialPool.isEmpty())
    return fail("station: --serial needs --serial-file or --serial-list, the one place all units take their numbers"
                " from");
  return s;
}

// Only the last dot splits the name: "a.b.hex" on unit "A" becomes "a.b-A.hex". Without a dot, or
// with just a leading one, the unit goes at the end, as in ".hex-A".
QString UnitFileName(const QString& file, const QString& unit) {
  const QFileInfo info(file);
  const QString name = info.fileName();
  const qsizetype dot = name.lastIndexOf('.');
  const QString renamed = dot > 0 ? name.left(dot) + "-" + unit + name.mid(dot) : name + "-" + unit;
  // QFileInfo gives "." as the path of a bare name, which is kept bare; a "./" that was typed is
  // kept too.
  return info.path() == "." && !file.startsWith("./") ? renamed : info.path() + "/" + renamed;
}

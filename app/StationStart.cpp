/*
 * Decides from the arguments, and failing that from the settings file, whether a station opens. An
 * empty optional means that no station was asked for, while the Result inside holds the start or
 * the problem. A wrong station command line therefore comes back as its problem and the settings
 * are not read.
 */
#include "app/StationStart.h"

#include "app/StationSettings.h"

namespace modFunc {

std::optional<Result<StationStart>> ParseStationStart(const QStringList& args) {
  const QString first = args.value(0);
  if (first != "--station" && first != "--operator") return std::nullopt;
  StationStart start;
  start.operatorMode = first == "--operator";
  start.jobPath = args.value(1);
  if (start.jobPath.isEmpty() || start.jobPath.startsWith('-')) return Problem(first + " needs the job file");
  // Options come in pairs from index 2. In "--station a.qjob --port", value(3) is past the end and
  // gives an empty text, hence "--port needs a value".
  for (int k = 2; k < args.size(); k += 2) {
    const QString& option = args[k];
    const QString value = args.value(k + 1);
    if (value.isEmpty() || value.startsWith('-')) return Problem(option + " needs a value");
    if (option == "--port")
      start.ports << value;
    else if (option == "--history")
      start.historyPath = value;
    else
      return Problem(QString("\"%1\" is not --port or --history").arg(option));
  }
  return start;
}

std::optional<Result<StationStart>> StationStartFor(const QStringList& args, const QString& settingsPath) {
  if (auto given = ParseStationStart(args)) return given;
  const Result<StationSettings> settings = ReadStationSettings(settingsPath);
  if (!settings) return settings.Fault();
  if (settings->operatorJob.isEmpty()) return std::nullopt;
  StationStart start;
  start.jobPath = settings->operatorJob;
  start.operatorMode = true;
  return start;
}

}  // namespace modFunc

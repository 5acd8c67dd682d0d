/*
 * Starts several simulated units and gives each a fixed link name in the run folder, so that the
 * program is told the links and never the devices behind them. The constructor starts and links
 * the units; the free functions run the program, wait for its prompts and pick out what it printed
 * or recorded.
 */
#include "tests/cli/StationRig.h"

#include <QDeadlineTimer>
#include <QFile>

#include "production/History.h"

StationRig::StationRig(CliRig& rig, const std::vector<QStringList>& unitOptions) : rig(rig) {
  for (size_t k = 0; k < unitOptions.size(); ++k) {
    units.push_back(std::make_unique<SimUnit>(QStringList{"--size", "2048"} + unitOptions[k]));
    // Construction goes on after a failure, so failure holds the last one met; a test checks it
    // before using the units.
    if (!units.back()->IsRunning()) failure = "a simulated unit did not start: " + units.back()->Errors();
    else if (!PointPort(int(k), *units.back())) failure = "the link " + Port(int(k)) + " cannot be made";
  }
}

QString StationRig::Port(int k) const { return rig.FilePath(QString("unit%1").arg(QChar('A' + k))); }

bool StationRig::PointPort(int k, const SimUnit& unit) const {
  // QFile::link does not replace an existing name, so the old link must go first. Removing it
  // leaves the device it pointed at untouched.
  QFile::remove(Port(k));
  return QFile::link(unit.LinkPath(), Port(k));
}

QStringList StationRig::PortArguments() const {
  QStringList args;
  for (size_t k = 0; k < units.size(); ++k) args << "--port" << Port(int(k));
  return args;
}

bool WaitForRoundPrompt(QProcess& cli, QByteArray& err, int nth) {
  return WaitForStderr(cli, err, "Replace the chips and press Enter (q to quit)", nth);
}

QString TableLine(const CliRig::Result& result, const QString& unit) {
  const QStringList lines = result.OutLines();
  qsizetype k = 0;
  while (k < lines.size() && lines[k].simplified() != "unit chips passed failed yield % result") ++k;
  // Starts below the heading. Without a heading k is already past the end and the result is empty.
  for (++k; k < lines.size(); ++k)
    if (lines[k].startsWith(unit + " ")) return lines[k].simplified();
  return {};
}

CliRig::Result RunCli(const QString& folder, const QStringList& args) {
  QProcess process;
  process.setWorkingDirectory(folder);
  process.start(QUORVEN_CLI_PATH, args);
  return FinishedResult(process, 30000);
}

QList<ChipRecord> HistoryRecords(const QString& where) {
  History history;
  if (history.Open(where)) return {};
  const Result<QList<ChipRecord>> records = history.Read({});
  return records ? *records : QList<ChipRecord>();
}

#pragma once
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "production/ChipRecord.h"
#include "tests/cli/CliRig.h"

// A station's units: simulated units of the rig's device, each reached
// through a link named unitA, unitB, ... in the run folder, so that a test
// can swap the unit behind a name between two rounds.
class StationRig {
public:
  // One entry per unit: its quorven-sim options besides --size.
  StationRig(CliRig& rig, const std::vector<QStringList>& unitOptions);

  QString Failure() const { return failure; }
  SimUnit& Unit(int k) { return *units[size_t(k)]; }
  QString Port(int k) const;
  // Points the port of unit k at another simulated unit.
  bool PointPort(int k, const SimUnit& unit) const;
  // --port unitA --port unitB ...
  QStringList PortArguments() const;

private:
  CliRig& rig;
  std::vector<std::unique_ptr<SimUnit>> units;
  QString failure;
};

// Reads the program's stderr until it has asked for the next round for the nth time.
bool WaitForRoundPrompt(QProcess& cli, QByteArray& err, int nth);

// The line of the station's closing table for unit, columns squeezed to single spaces.
QString TableLine(const CliRig::Result& result, const QString& unit);

// quorven-cli run in folder with exactly these arguments (no --port added).
CliRig::Result RunCli(const QString& folder, const QStringList& args);

// Every record of the history at where (a file or a line database's URL);
// none when it cannot be read.
QList<ChipRecord> HistoryRecords(const QString& where);

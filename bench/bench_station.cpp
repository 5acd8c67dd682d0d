// A station of four simulated units paced like 57600-baud lines, each
// programming 65,536 bytes, against one unit alone doing the same. The
// units run side by side, each in a worker of its own, so the station
// should take hardly longer than the single unit: printed as the ratio of
// the two times.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <array>
#include <cstdio>

#include "bench/CliRunFolder.h"

namespace {

constexpr int StationUnits = 4;

// Runs quorven-cli with args in folder; the seconds it took, or a negative number when it failed.
double TimedRun(const QTemporaryDir& folder, const QStringList& args) {
  QProcess cli;
  cli.setWorkingDirectory(folder.path());
  QElapsedTimer clock;
  clock.start();
  cli.start(QUORVEN_CLI_PATH, args);
  const bool finished = cli.waitForFinished(300000);
  const double seconds = clock.nsecsElapsed() / 1e9;
  if (finished && cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0) return seconds;
  std::fprintf(stderr, "quorven-cli %s failed:\n%s%s\n", qPrintable(args.join(' ')), cli.readAllStandardOutput().constData(),
               cli.readAllStandardError().constData());
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::array<QProcess, StationUnits + 1> units;
  QStringList devices;
  for (QProcess& unit : units) {
    devices << OpsTiming::StartPacedUnit(unit);
    if (devices.last().isEmpty()) return 1;
  }
  QTemporaryDir folder;
  if (!OpsTiming::WriteCliRunFolder(folder)) return 1;

  const double alone = TimedRun(folder, {"--port", devices[0], "program", "image.bin"});
  QStringList station{"station", "--no-history", "--quiet"};
  for (int k = 1; k <= StationUnits; ++k) station << "--port" << devices[k];
  const double together = TimedRun(folder, station + QStringList{"program", "image.bin"});
  for (QProcess& unit : units) {
    unit.terminate();
    unit.waitForFinished(3000);
  }
  if (alone < 0 || together < 0) return 1;
  std::printf("program %d bytes: one unit alone %.3f s; station of %d units %.3f s; ratio %.3f (aim at most 1.05)\n",
              OpsTiming::ChipBytes, alone, StationUnits, together, together / alone);
  return 0;
}

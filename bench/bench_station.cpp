// A station of four simulated units paced like 57600-baud lines, each
// programming 65,536 bytes, against one unit alone doing the same. The
// units run side by side, each in a worker of its own, so the station
// should take hardly longer than the single unit: printed as the ratio of
// the two times. Then the same station keeps its records and takes its
// serial numbers in an SQLite file and a serial file, and in the line
// database (a PostgreSQL server of the benchmark's own) and a pool of it:
// the line's sharing should cost hardly anything beside the chips' time.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <array>
#include <cstdio>

#include "bench/CliRunFolder.h"
#include "tests/support/LineServer.h"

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
  if (alone < 0 || together < 0) return 1;
  std::printf("program %d bytes: one unit alone %.3f s; station of %d units %.3f s; ratio %.3f (aim at most 1.05)\n",
              OpsTiming::ChipBytes, alone, StationUnits, together, together / alone);

  LineServer server;
  if (const QString fault = server.Start(); !fault.isEmpty()) {
    std::fprintf(stderr, "the line database's server does not start: %s\n", qPrintable(fault));
    return 1;
  }
  qputenv("PGPASSFILE", server.Environment().value("PGPASSFILE").toLocal8Bit());
  QStringList kept = station;
  kept.removeOne("--no-history");
  const QStringList serial{"program", "image.bin", "--serial", "FFF0:2:1"};
  const double file = TimedRun(folder, kept + QStringList{"--history", folder.filePath("history.db")} + serial +
                                           QStringList{"--serial-file", folder.filePath("next.txt")});
  const double line =
      TimedRun(folder, kept + QStringList{"--history", server.Url()} + serial + QStringList{"--serial-pool", "bench"});
  for (QProcess& unit : units) {
    unit.terminate();
    unit.waitForFinished(3000);
  }
  if (file < 0 || line < 0) return 1;
  std::printf("station of %d units with records and serial numbers: SQLite file %.3f s; line database %.3f s;"
              " ratio %.3f (aim at most 1.05)\n",
              StationUnits, file, line, line / file);
  return 0;
}

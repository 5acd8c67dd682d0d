// quorven-cli program and verify of a 65,536-byte image, and program in the
// page scheme (pages of 128 and 64 bytes), against the
// simulated unit paced like a 57600-baud line, each run as a user runs it:
// a process that reads its settings, loads the file, detects the unit and
// runs the operation. Printed as the ratio of its time to the wire time of
// its bytes plus the pauses the run must make (detection's included).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#include "bench/CliRunFolder.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QProcess unit;
  const QString device = OpsTiming::StartPacedUnit(unit);
  if (device.isEmpty()) return 1;
  QTemporaryDir folder;
  if (!OpsTiming::WriteCliRunFolder(folder)) return 1;

  int status = 0;
  struct Run {
    OpsTiming::Timing timing;
    const char* verb;
    const char* device;
  };
  const Run runs[] = {
      {OpsTiming::Program, "program", "27C512"},
      {OpsTiming::Verify, "verify", "27C512"},
      {OpsTiming::ProgramOf("program, pages of 128", true, 128, OpsTiming::ChipBytes / 128), "program", "24C512/128"},
      {OpsTiming::ProgramOf("program, pages of 64", true, 64, OpsTiming::ChipBytes / 64), "program", "24C512/64"},
  };
  for (const Run& run : runs) {
    const OpsTiming::Timing& op = run.timing;
    const QString verb = QString(op.name).toLower();
    QProcess cli;
    cli.setWorkingDirectory(folder.path());
    QElapsedTimer clock;
    clock.start();
    cli.start(QUORVEN_CLI_PATH, {"--port", device, "--device", run.device, run.verb, "image.bin"});
    const bool finished = cli.waitForFinished(120000);
    const double seconds = clock.nsecsElapsed() / 1e9;
    const double expected = op.Seconds() + OpsTiming::Detection.Seconds();
    const QByteArray out = cli.readAllStandardOutput().trimmed();
    const bool ok = finished && cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0 && out == op.success;
    const QByteArray verdict = ok ? QByteArray() : "  FAILED: " + out + " " + cli.readAllStandardError().trimmed();
    std::printf("quorven-cli %-21s %d bytes: %.3f s; wire and pauses %.3f s; ratio %.3f%s\n", qPrintable(verb),
                OpsTiming::ChipBytes, seconds, expected, seconds / expected, verdict.constData());
    if (!ok) status = 1;
  }
  unit.terminate();
  unit.waitForFinished(3000);
  return status;
}

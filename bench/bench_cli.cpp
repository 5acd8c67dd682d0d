// quorven-cli program and verify of a 65,536-byte image, and program in the
// page scheme (pages of 128 and 64 bytes), against the
// simulated unit paced like a 57600-baud line, each run as a user runs it:
// a process that reads its settings, loads the file, detects the unit and
// runs the operation. Printed as the ratio of its time to the wire time of
// its bytes plus the pauses the run must make (detection's included).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#include "bench/OpsTiming.h"

namespace {

bool WriteFile(const QString& path, const QByteArray& content) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QProcess unit;
  const QString device = OpsTiming::StartPacedUnit(unit);
  if (device.isEmpty()) return 1;
  QTemporaryDir folder;
  QByteArray image(OpsTiming::ChipBytes, '\0');
  for (int a = 0; a < image.size(); ++a) image[a] = char(OpsTiming::ImageByte(a));
  const bool written =
      WriteFile(folder.filePath("quorven.cfg"), "1\r\n3\r\n1\r\n\"1.0\"\r\n\"bench\"\r\n") &&
      WriteFile(folder.filePath("quorven.dev"), QString("\"27C512\",\"\",\"\",1,%1,0,0,0\r\n"
                                                        "\"24C512/128\",\"\",\"\",20,%1,128,0,0\r\n"
                                                        "\"24C512/64\",\"\",\"\",20,%1,64,0,0\r\n")
                                                    .arg(OpsTiming::ChipBytes)
                                                    .toLatin1()) &&
      WriteFile(folder.filePath("auto.cfg"), "0\r\n") && WriteFile(folder.filePath("image.bin"), image);
  if (!written) {
    std::fprintf(stderr, "cannot write the run folder %s\n", qPrintable(folder.path()));
    return 1;
  }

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

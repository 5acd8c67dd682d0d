/*
 * Sets up a run folder and a simulated unit, starts the command-line program against them as a
 * child process and collects what it wrote. The constructor writes the chip image and starts the
 * unit before it writes the program's settings files. Run goes through to the end with
 * FinishedResult, while Start leaves the process to the caller, who can follow it with
 * WaitForStderr and end with FinishedResult.
 */
#include "tests/cli/CliRig.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include "link/Frames.h"

namespace {

QStringList SimOptionsWithChip(const QString& folder, const DeviceInfo& device, QStringList options,
                               const QByteArray& chip) {
  // The unit gets a size from 1 to 65536 even when the record says 0 or more than 64 KiB.
  options << "--size" << QString::number(qBound(1, device.Size, 65536));
  if (!chip.isEmpty()) {
    const QString path = folder + "/chip-start.bin";
    QFile file(path);
    // The file is closed at the end of this block, so the image is on disk before the unit is
    // started with these options.
    if (file.open(QIODevice::WriteOnly)) file.write(chip);
    options << "--load" << path;
  }
  return options;
}

}  // namespace

QStringList CliRig::Result::OutLines() const {
  return QString::fromLocal8Bit(out).split('\n', Qt::SkipEmptyParts);
}

QString CliRig::Result::Describe() const {
  // The two texts go in with a single arg call. With separate calls, a %3 inside the program's
  // output would be taken for a place marker.
  return QString("exit %1\nstdout:\n%2\nstderr:\n%3").arg(exitCode).arg(QString::fromLocal8Bit(out),
                                                                         QString::fromLocal8Bit(err));
}

// Each number fills the lowest marker still left, so the order of the calls is the order of the
// fields in the record.
QByteArray CatalogueLine(const DeviceInfo& d) {
  return QString("\"%1\",\"%2\",\"%3\",%4,%5,%6,%7,%8\r\n")
      .arg(d.Name, d.Text2, d.Text3)
      .arg(d.Algorithm)
      .arg(d.Size)
      .arg(d.PageSize)
      .arg(d.Aux1)
      .arg(d.Aux2)
      .toLatin1();
}

QByteArray SettingsFileFor(int deviceCount, int selected) {
  return QString("1\r\n%1\r\n%2\r\n\"1.0\"\r\n\"18/12/2026\"\r\n").arg(deviceCount).arg(selected).toLatin1();
}

QByteArray AutoFile(const QList<int>& steps) {
  QByteArray text = QByteArray::number(steps.size()) + "\r\n";
  for (int step : steps) text += QByteArray::number(step) + "\r\n";
  return text;
}

CliRig::CliRig(const DeviceInfo& device, const QStringList& simOptions, const QByteArray& chip,
               const QList<int>& autoSteps)
    : sim(SimOptionsWithChip(dir.path(), device, simOptions, chip)) {
  // The settings files are not written in this case, so a test has to look at Failure() before it
  // runs the program.
  if (!sim.IsRunning()) {
    failure = "the simulated unit did not start: " + sim.Errors();
    return;
  }
  WriteFile("quorven.cfg", SettingsFileFor(1, 1));
  WriteFile("quorven.dev", CatalogueLine(device));
  WriteFile("auto.cfg", AutoFile(autoSteps));
}

QString CliRig::WriteFile(const QString& name, const QByteArray& content) const {
  const QString path = dir.filePath(name);
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(content);
  return path;
}

QStringList CliRig::WithPort(const QStringList& args) const {
  return args.contains("--port") ? args : QStringList{"--port", sim.LinkPath()} + args;
}

CliRig::Result CliRig::Run(const QStringList& args, const QByteArray& input, int timeoutMs) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.setWorkingDirectory(workingDirectory.isEmpty() ? dir.path() : workingDirectory);
  process.start(QUORVEN_CLI_PATH, WithPort(args));
  Result result;
  if (!process.waitForStarted(5000)) return result;
  if (!input.isEmpty()) process.write(input);
  // Gives the program the end of its input. Without it, a program that reads standard input to the
  // end would wait until the timeout.
  process.closeWriteChannel();
  return FinishedResult(process, timeoutMs);
}

CliRig::Result FinishedResult(QProcess& process, int timeoutMs) {
  CliRig::Result result;
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished(3000);
  }
  result.out = process.readAllStandardOutput();
  result.err = process.readAllStandardError();
  // A program that crashed or was killed keeps the exit code -1, as does one that never started.
  if (process.exitStatus() == QProcess::NormalExit) result.exitCode = process.exitCode();
  return result;
}

bool WaitFor(const std::function<bool()>& done, int ms) {
  QDeadlineTimer deadline(ms);
  // The condition is tested before the deadline, so it gets at least one try even with ms at 0.
  // The sleep runs no event loop, so done must not depend on events handled in this thread.
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QThread::msleep(10);
  }
  return true;
}

bool WaitForStderr(QProcess& cli, QByteArray& err, const QByteArray& text, int nth) {
  QDeadlineTimer deadline(30000);
  // Counts over everything gathered in err, including text from earlier calls, so nth is counted
  // from the start of err. A text split between two reads is still found.
  while (err.count(text) < nth) {
    if (deadline.hasExpired() || cli.state() != QProcess::Running) return false;
    // The wait ends early only for the current read channel, which is standard output by default.
    // The short slice lets stderr text, the deadline and the program's end be noticed soon.
    cli.waitForReadyRead(100);
    err += cli.readAllStandardError();
  }
  return true;
}

QProcess& CliRig::Start(const QStringList& args) {
  // Replaces the process of an earlier Start, which QProcess kills if it is still running. A
  // reference returned before is no longer valid after this.
  started = std::make_unique<QProcess>();
  started->setProcessEnvironment(environment);
  started->setWorkingDirectory(dir.path());
  started->start(QUORVEN_CLI_PATH, WithPort(args));
  started->waitForStarted(5000);
  return *started;
}

QList<QByteArray> CliRig::FramesAfterIdentify() const {
  QList<QByteArray> frames = sim.Frames();
  // Only a leading identify frame is dropped; a later one stays in the list.
  if (!frames.isEmpty() && frames.first() == modFunc::IdentifyFrame()) frames.removeFirst();
  return frames;
}

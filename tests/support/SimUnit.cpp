/*
 * Runs the simulated unit as a child process and follows it through its standard output and the
 * files it writes in the scratch folder. Each full line of output is taken as a device path, and
 * WaitForPaths gathers these into the list that tells whether the unit is up and which device is
 * current. The log is read afresh on each call, so Frames and LogLines show what has been written
 * by then.
 */
#include "tests/support/SimUnit.h"

#include <QDeadlineTimer>
#include <QFile>

SimUnit::SimUnit(const QStringList& options) {
  process.setProgram(QStringLiteral(QUORVEN_SIM_PATH));
  process.setArguments(QStringList{"--link", LinkPath(), "--log", LogPath(), "--dump", DumpPath(), "--with-parent"} +
                       options);
  process.start();
  if (process.waitForStarted(5000)) WaitForPaths(1, 5000);
}

SimUnit::~SimUnit() {
  if (process.state() != QProcess::NotRunning && Stop(3000) < 0) {
    process.kill();
    process.waitForFinished(3000);
  }
}

QString SimUnit::Errors() { return QString::fromLocal8Bit(process.readAllStandardError()); }

QStringList SimUnit::LogLines() const {
  QFile log(LogPath());
  if (!log.open(QIODevice::ReadOnly)) return {};
  return QString::fromLatin1(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QList<QByteArray> SimUnit::Frames() const {
  QList<QByteArray> frames;
  for (const QString& line : LogLines()) frames.append(QByteArray::fromHex(line.toLatin1()));
  return frames;
}

void SimUnit::ClearLog() {
  // The unit appends, so an emptied log simply starts again.
  QFile log(LogPath());
  if (log.open(QIODevice::ReadWrite)) log.resize(0);
}

QByteArray SimUnit::ChipImage() const {
  QFile dump(DumpPath());
  return dump.open(QIODevice::ReadOnly) ? dump.readAll() : QByteArray();
}

bool SimUnit::WaitForReplug(int ms) { return WaitForPaths(paths.size() + 1, ms); }

int SimUnit::Stop(int ms) {
  if (process.state() == QProcess::NotRunning) return -1;
  process.terminate();
  if (!process.waitForFinished(ms) || process.exitStatus() != QProcess::NormalExit) return -1;
  return process.exitCode();
}

// Count is the total of paths since the start, not of new ones, so WaitForReplug asks for one more
// than the list holds. A line without its end stays in unfinishedLine until the rest arrives.
bool SimUnit::WaitForPaths(int count, int ms) {
  const QDeadlineTimer deadline(ms);
  while (paths.size() < count) {
    unfinishedLine += process.readAllStandardOutput();
    qsizetype end;
    while ((end = unfinishedLine.indexOf('\n')) >= 0) {
      paths.append(QString::fromLocal8Bit(unfinishedLine.left(end)));
      unfinishedLine.remove(0, end + 1);
    }
    if (paths.size() >= count) break;
    if (deadline.hasExpired() || process.state() != QProcess::Running) return false;
    process.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
  }
  return true;
}

/*
 * Prepares a station in the current folder: the constructor starts the units, links each to a port
 * name, writes the image and has the command-line tool create the job. Window() then opens the
 * station on those files. Set-up goes on after an error, and a later failure replaces an earlier
 * one.
 */
#include "tests/screenshots/StationShot.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest/QTest>

#include "production/Job.h"
#include "ui/frmStation.h"

namespace {

// 8192 is 0x2000, so the four-byte serial number at 1FFC ends exactly with the image.
constexpr int ChipSize = 8192;

bool WriteImage(const QString& path) {
  QByteArray image(ChipSize, '\0');
  // Byte 0 is 3, byte 1 is 10; byte 37 wraps from 262 to 6.
  for (int k = 0; k < ChipSize; ++k) image[k] = char((k * 7 + 3) & 0xFF);
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(image) == image.size();
}

}  // namespace

StationShot::StationShot(const std::vector<QStringList>& unitOptions, const QStringList& jobOptions) {
  for (size_t k = 0; k < unitOptions.size(); ++k) {
    units.push_back(std::make_unique<SimUnit>(QStringList{"--size", QString::number(ChipSize)} + unitOptions[k]));
    const QString port = QDir::current().absoluteFilePath(QString("unit%1").arg(QChar('A' + int(k))));
    // QFile::link() does not overwrite, so a link left under this name would make it fail.
    QFile::remove(port);
    if (!units.back()->IsRunning() || !QFile::link(units.back()->LinkPath(), port))
      failure = "a simulated unit did not start: " + units.back()->Errors();
    ports << port;
  }
  if (!WriteImage("image.bin")) failure = "image.bin cannot be written";
  QFile::remove("line.qjob");
  QProcess create;
  create.start(QUORVEN_CLI_PATH, QStringList{"job", "create", "line.qjob", "--device", "AT89C52", "--steps",
                                             "program,verify", "image.bin", "--serial", "1FFC:4:1000",
                                             "--serial-file", "next.txt"} +
                                     jobOptions);
  // Also false if the tool cannot start or runs past 30 seconds.
  if (!create.waitForFinished(30000) || create.exitCode() != 0)
    failure = "quorven-cli job create failed: " + QString::fromLocal8Bit(create.readAllStandardError());
}

std::unique_ptr<frmStation> StationShot::Window(bool operatorMode) const {
  const QString job = QDir::current().absoluteFilePath("line.qjob");
  // The job is dereferenced unchecked: call this only when Failure() is empty.
  return std::make_unique<frmStation>(
      frmStation::Setup{job, ports, QDir::current().absoluteFilePath("history.db"), operatorMode, QUORVEN_CLI_PATH},
      *ReadJobFile(job));
}

bool StationShot::WaitUntilIdle(const frmStation& window) {
  // Events are processed while waiting; false after 60 seconds.
  return QTest::qWaitFor([&] { return !window.Running(); }, 60000);
}

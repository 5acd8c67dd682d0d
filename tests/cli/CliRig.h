#pragma once
#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <functional>
#include <QTemporaryDir>
#include <memory>

#include "app/DeviceInfo.h"
#include "tests/support/SimUnit.h"

// quorven-cli as a user runs it: a run folder holding quorven.cfg (COM1,
// one catalogue record, selected), quorven.dev and auto.cfg, a fresh
// simulated unit on --port, and the program started as a child process.
class CliRig {
  // First, so that the unit's starting image can be written into it.
  QTemporaryDir dir;

public:
  struct Result {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QStringList OutLines() const;
    // For a failed check: what the program said.
    QString Describe() const;
  };

  // chip: the unit's starting image (empty: erased). autoSteps: auto.cfg's codes.
  explicit CliRig(const DeviceInfo& device, const QStringList& simOptions = {}, const QByteArray& chip = {},
                  const QList<int>& autoSteps = {});

  // Empty when the unit is up.
  QString Failure() const { return failure; }
  QString Folder() const { return dir.path(); }
  QString FilePath(const QString& name) const { return dir.filePath(name); }
  // Writes a file into the run folder; returns its path.
  QString WriteFile(const QString& name, const QByteArray& content) const;

  // Runs to the end, with --port the unit's link unless args name a port.
  Result Run(const QStringList& args, const QByteArray& input = {}, int timeoutMs = 120000);
  // Starts it and leaves it running, standard input open.
  QProcess& Start(const QStringList& args);

  // The frames the unit received after the identify command that opens every run.
  QList<QByteArray> FramesAfterIdentify() const;

  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Where the program runs; empty: the run folder.
  QString workingDirectory;
  SimUnit sim;

private:
  QStringList WithPort(const QStringList& args) const;

  std::unique_ptr<QProcess> started;
  QString failure;
};

// The catalogue record of the form quorven.dev holds.
QByteArray CatalogueLine(const DeviceInfo& device);
// quorven.cfg for COM1 and the one record, selected.
QByteArray SettingsFileFor(int deviceCount, int selected);
QByteArray AutoFile(const QList<int>& steps);

// Waits for a running program to end (killing it after timeoutMs) and takes
// what it wrote.
CliRig::Result FinishedResult(QProcess& process, int timeoutMs);
// Polls done until it holds or ms have passed; whether it held.
bool WaitFor(const std::function<bool()>& done, int ms);
// Reads the program's stderr into err until text has come for the nth time;
// false when the program ended or 30 s passed first.
bool WaitForStderr(QProcess& cli, QByteArray& err, const QByteArray& text, int nth);

#pragma once
#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The simulated programmer unit as a test sees it: started with the test's
// options (see quorven-sim --help) plus a link, a frame log and a chip dump in
// a fresh temporary folder, and stopped with SIGTERM when the object goes (or
// when the test process dies).
class SimUnit {
public:
  explicit SimUnit(const QStringList& options = {});
  ~SimUnit();
  SimUnit(const SimUnit&) = delete;
  SimUnit& operator=(const SimUnit&) = delete;

  // False when the unit did not come up (then Errors() says why).
  bool IsRunning() const { return !paths.isEmpty() && process.state() == QProcess::Running; }
  // The unit's device; after a re-plug the new one.
  QString DevicePath() const { return paths.isEmpty() ? QString() : paths.last(); }
  // A fixed path that always leads to the current device (absent while unplugged).
  QString LinkPath() const { return dir.filePath(QStringLiteral("ttyQUORVEN")); }
  QString Errors();

  // Every frame the unit has received, in order, as raw bytes; bytes it threw
  // away while looking for a frame start come as entries of their own.
  QList<QByteArray> Frames() const;
  // The same as the log's text lines ("00 00 00 01 49").
  QStringList LogLines() const;
  void ClearLog();
  QByteArray ChipImage() const;

  // Waits for the unit to come back after it pulled its cable; true once it
  // has announced a new device.
  bool WaitForReplug(int ms = 5000);
  // Sends SIGTERM and waits; the exit status, or -1 when it did not exit cleanly.
  int Stop(int ms = 5000);

private:
  QString LogPath() const { return dir.filePath(QStringLiteral("frames.log")); }
  QString DumpPath() const { return dir.filePath(QStringLiteral("chip.bin")); }
  bool WaitForPaths(int count, int ms);

  QTemporaryDir dir;
  QProcess process;
  QStringList paths;
  QByteArray unfinishedLine;
};

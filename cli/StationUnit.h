#pragma once
#include <QElapsedTimer>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "cli/ExitCodes.h"

// One unit of a station: the worker run on it this round (quorven-cli
// --events --port P ...), what its event stream has said, and its tally
// over the rounds. Only the worker's stdout is read, one event a line.
class StationUnit {
public:
  StationUnit(QString port, QString name);

  const QString& Port() const { return port; }
  const QString& Name() const { return name; }

  // Starts this round's worker; onEvent runs for each event, onEnd once it has exited.
  void Start(const QString& program, const QStringList& arguments, std::function<void(const QJsonObject&)> onEvent,
             std::function<void()> onEnd);
  bool Running() const { return process && process->state() != QProcess::NotRunning; }
  // Asks the worker to stop between two exchanges, as Ctrl+C asks a single run.
  void RequestStop();

  // The line a terminal shows for the unit: step, percent, elapsed, result.
  QString StatusLine(int nameWidth) const;

  // Over all rounds.
  int Chips() const { return chips; }
  int Passed() const { return passed; }
  int Failed() const { return failed; }
  ExitCode WorstCode() const { return worst; }
  // A usage or file error, or a refused device, would only come again in
  // the next round, as a single run's --repeat has it: the unit runs no more.
  bool Retired() const { return worst == ExitUsage || worst == ExitRefused; }

private:
  void TakeOutput();
  void Take(const QJsonObject& event);
  void Ended();

  QString port;
  QString name;
  std::unique_ptr<QProcess> process;
  QByteArray partial;
  std::function<void(const QJsonObject&)> onEvent;
  std::function<void()> onEnd;
  QElapsedTimer clock;
  qint64 endedMs = 0;
  QString step;
  int percent = -1;
  bool exitSeen = false;
  bool ended = false;
  ExitCode roundCode = ExitSucceeded;
  QString roundText;
  int chips = 0, passed = 0, failed = 0;
  ExitCode worst = ExitSucceeded;
};

#pragma once
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "production/ChipRecord.h"
#include "production/ChipSteps.h"
#include "production/ExitCodes.h"
#include "production/SerialNumber.h"

// What a station knows of a round that its worker's events do not tell:
// the record of a chip whose worker died gets it from the station.
struct StationRoundFacts {
  QString file;
  QString operatorText;
  QString command;
  QString commandLine;
  QString runId;
  int round = 0;
  std::optional<SerialField> serial;
  QString job = {};
  QString jobDigest = {};
};

// One unit of a station: the worker run on it this round (quorven-cli
// --events --port P ...), what its event stream has said, and its tally
// over the rounds. Only the worker's stdout is read, one event a line. A
// worker that dies says nothing more: what its events told is all there is
// of its chip.
class StationUnit {
public:
  StationUnit(QString port, QString name);
  // A worker still running then is ended without a word to its front end, which is going too.
  ~StationUnit();

  const QString& Port() const { return port; }
  const QString& Name() const { return name; }

  // Starts this round's worker; onEvent runs for each event, onEnd once it has exited.
  void Start(const QString& program, const QStringList& arguments, std::function<void(const QJsonObject&)> onEvent,
             std::function<void()> onEnd);
  bool Running() const { return process && process->state() != QProcess::NotRunning; }
  // Asks the worker to stop between two exchanges, as Ctrl+C asks a single run.
  void RequestStop();

  // This round as far as its events went, for the station's display.
  qint64 ElapsedMs() const { return ended ? endedMs : clock.isValid() ? clock.elapsed() : -1; }
  bool RoundOver() const { return ended; }
  const QString& Step() const { return step; }
  // The step without its dots: "Verifying ..." is "Verifying".
  QString StepName() const { return QString(step).remove("...").trimmed(); }
  // -1 until the step has told one.
  int Percent() const { return percent; }
  const QString& RoundText() const { return roundText; }
  const QString& RoundResult() const { return roundResult; }
  // This round's chip event; empty until it came.
  const QJsonObject& RoundChip() const { return roundChip; }
  // The serial number this round's chip was given, as text; empty without one.
  QString SerialText() const { return serial["serial"].toString(); }
  // Where this round's chip failed: the step it was in and the address the
  // unit named ("Programming at 0100"); either may be missing.
  QString FailurePlace() const;

  // Over all rounds. A round that never got to a chip (the port cannot be
  // opened, nothing answers) is not started: no chip, and no failed one.
  int Chips() const { return chips; }
  int Passed() const { return passed; }
  int Failed() const { return failed; }
  int NotStarted() const { return notStarted; }
  ExitCode WorstCode() const { return worst; }
  // The worst result in words; "not started" when rounds not started were worse than every chip.
  QString ResultText() const { return worst == worstStarted ? ResultName(worst) : QString(NotStartedResult); }
  // The worst of the rounds that got to a chip.
  ExitCode WorstStartedCode() const { return worstStarted; }

  // This round's worker died in the middle of a chip, which has no record yet.
  bool ChipInterrupted() const { return interrupted; }
  // Its record as the events told it (the image, the unit found, the
  // steps) and as the station knows the round, with its number still reserved.
  ChipRecord InterruptedRecord(const StationRoundFacts& facts) const;
  // A usage or file error, or a refused device, would only come again in
  // the next round, as a single run's --repeat has it: the unit runs no more.
  bool Retired() const { return worst == ExitUsage || worst == ExitRefused; }

private:
  void TakeOutput();
  void Deliver(const QJsonObject& event);
  void Take(const QJsonObject& event);
  void Ended();
  // The worker was killed: says so, and ends its chip as interrupted.
  void Died(int signal);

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
  QString roundResult;
  // This round's chip, as far as its events went.
  QDateTime roundStarted;
  QDateTime roundEnded;
  bool chipEnded = false;
  bool interrupted = false;
  QJsonObject run;
  QJsonObject found;
  QJsonObject serial;
  QJsonObject roundChip;
  ChipSteps steps;
  QList<ChipStep> stepsTaken;
  int chips = 0, passed = 0, failed = 0, notStarted = 0;
  ExitCode worst = ExitSucceeded;
  ExitCode worstStarted = ExitSucceeded;
};

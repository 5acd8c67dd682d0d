#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

#include "app/Problem.h"
#include "cli/ProgressMeter.h"
#include "cli/RunLog.h"
#include "production/ChipSteps.h"
#include "production/EventStream.h"

// Where the command line's words go. Message lines and results to stdout,
// one per line, unless --json keeps stdout for the JSON object or a FILE of
// "-" for the file (they go to stderr then); --quiet drops progress and
// the lines that say something went well, never a failure and never the
// data a command was asked for. Every failure goes to stderr as well;
// everything worth keeping into the --log file. With --events stdout
// carries the event stream and nothing else.
class Console {
public:
  Console(bool quiet, bool json, bool events = false);

  RunLog& Log() { return log; }
  ChipSteps& Steps() { return steps; }
  // The event stream, when --events asked for one.
  EventStream* Events() { return events ? &*events : nullptr; }

  // An operation's message line has opened with this text.
  void StepStarted(const QString& text);
  void Progress(const QString& text, int progress);

  // Standard output carries a file from now on.
  void GiveStdoutToData() { stdoutIsData = true; }

  // A final message line of an operation, and how its step ended
  // (OutcomeCode; empty: as its words say); one that does not end in "OK"
  // is a failure and goes to stderr too, with detail after it.
  void MessageLine(const QString& text, const QString& outcome, const QString& detail = {});
  // A message line that tells a failure of the run itself, an error event.
  void FailureLine(const QString& text);
  // What the command was asked for: the catalogue, the firmware, a file converted.
  void Data(const QString& text);
  // Chatter that a script can do without: dropped by --quiet.
  void Result(const QString& text);
  void Error(const QString& text);
  // Only into the log.
  void Note(const QString& text);
  // On stderr, where the answer is typed; the line is ended at once when
  // the answer does not come from a terminal.
  void Prompt(const QString& text);

  // Bytes for stdout as they are (the JSON, a file); false when they could
  // not all be written.
  bool WriteStdout(const QByteArray& bytes);
  // Why a write to stdout (or an event) failed; empty while every one went through.
  MaybeProblem StdoutFault() const { return !stdoutFault && events ? events->Fault() : stdoutFault; }

  // Every message line so far, for the JSON object.
  const QStringList& MessageLines() const { return messages; }
  // The first failure said since the last call, for the JSON error member.
  QString TakeFailure();

private:
  void Out(FILE* stream, const QString& text);
  void Failure(const QString& text);
  // Where lines for stdout go: nowhere with --json, stderr while stdout is a file's.
  FILE* LineStream() const;

  bool quiet;
  bool json;
  bool stdoutIsData = false;
  RunLog log;
  ProgressMeter meter;
  std::optional<EventStream> events;
  ChipSteps steps;
  QStringList messages;
  QString failure;
  MaybeProblem stdoutFault;
};

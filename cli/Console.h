#pragma once
#include <QString>
#include <QStringList>

#include <optional>

#include "cli/ChipSteps.h"
#include "cli/EventStream.h"
#include "cli/ProgressMeter.h"
#include "cli/RunLog.h"

// Where the command line's words go. Results (message lines, the firmware,
// the catalogue, the tally) to stdout, one per line, unless --quiet or
// --json keep stdout for nothing or for the JSON object; errors always to
// stderr; progress and the prompt to stderr; everything worth keeping into
// the --log file. With --events stdout carries the event stream instead.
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

  // A final message line of an operation.
  void MessageLine(const QString& text);
  void Result(const QString& text);
  void Error(const QString& text);
  // Only into the log.
  void Note(const QString& text);
  // On stderr, without a line end, where the answer is typed.
  void Prompt(const QString& text);

  // Every message line so far, for the JSON object.
  const QStringList& MessageLines() const { return messages; }

private:
  void Out(FILE* stream, const QString& text);

  bool quiet;
  bool json;
  RunLog log;
  ProgressMeter meter;
  std::optional<EventStream> events;
  ChipSteps steps;
  QStringList messages;
};

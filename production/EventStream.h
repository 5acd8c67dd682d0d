#pragma once
#include <QJsonObject>
#include <QString>
#include <cstdio>
#include <functional>
#include <optional>

#include "app/Problem.h"
#include "ops/OperationOutcome.h"

// --events: the machine interface of a run. One JSON object per line on
// stdout, each with "schema", "event", "unit" and "time"; nothing else is
// written there. The first event is "run", the last "exit". A station reads
// its workers through it, and so can a factory's own software; the layout
// is docs/events.schema.json, whose version is EventsSchema.
// A run whose events cannot be written has no one watching it: it stops.
class EventStream {
public:
  // Raised when an event or a field changes meaning or goes; a field or an
  // event added keeps it, since readers ignore what they do not know.
  static constexpr int EventsSchema = 1;

  explicit EventStream(FILE* out = stdout) : out(out) {}

  void SetUnit(const QString& name) { unit = name; }
  // Runs once, at the first event that cannot be written (its reader went
  // away, stdout is closed); nothing is written after it.
  void SetFaultHandler(std::function<void()> handler) { onFault = std::move(handler); }
  // Why an event could not be written; nothing while every one went through.
  const MaybeProblem& Fault() const { return fault; }
  const QString& Unit() const { return unit; }

  // What the run event tells, filled in as the run learns it. It goes out
  // ahead of whatever event comes first, with what is known by then: a run
  // refused before its file was read tells no image.
  void SetRunField(const QString& name, const QJsonValue& value);
  // A field every event carries from now on (a job's stamp), so that a
  // reader joining late still knows what each line is about.
  void SetEveryEventField(const QString& name, const QJsonValue& value) { everyEvent[name] = value; }

  // An operation (or an Auto step) has begun: "Programming ...".
  void StepStarted(const QString& label);
  // Only when the whole percent changes.
  void Progress(int percent);
  // The line that ends a step, and how the step ended (OutcomeCode).
  void StepEnded(const QString& text, const QString& outcome);
  void Result(const QString& text);
  void Error(const QString& text);
  // Any other event: fields are added to the object.
  void Emit(const QString& event, QJsonObject fields = {});

private:
  void Write(const QString& event, QJsonObject fields);

  FILE* out;
  QString unit;
  QJsonObject everyEvent;
  std::function<void()> onFault;
  MaybeProblem fault;
  int lastPercent = -1;
  // Until it has gone out.
  std::optional<QJsonObject> run = QJsonObject{};
};

// How a step or a chip ended, as a word a program can switch on: ok, chip,
// communication, lost (the line went away), refused, stopped.
QString OutcomeCode(OperationOutcome::Result result, bool lineLost);
// A chip that no operation ran on: the port could not be opened, nothing answered.
inline constexpr char NotStartedOutcome[] = "not_started";

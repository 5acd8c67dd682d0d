#pragma once
#include <QJsonObject>
#include <QString>
#include <cstdio>
#include <functional>

// --events: the machine interface of a run. One JSON object per line on
// stdout, each with "event", "unit" and "time"; nothing else is written there.
// A station reads its workers through it, and so can a factory's own software.
// A run whose events cannot be written has no one watching it: it stops.
class EventStream {
public:
  explicit EventStream(FILE* out = stdout) : out(out) {}

  void SetUnit(const QString& name) { unit = name; }
  // Runs once, at the first event that cannot be written (its reader went
  // away, stdout is closed); nothing is written after it.
  void SetFaultHandler(std::function<void()> handler) { onFault = std::move(handler); }
  // Why an event could not be written; empty while every one went through.
  const QString& Fault() const { return fault; }
  const QString& Unit() const { return unit; }

  // An operation (or an Auto step) has begun: "Programming ...".
  void StepStarted(const QString& label);
  // Only when the whole percent changes.
  void Progress(int percent);
  void MessageLine(const QString& text);
  void Result(const QString& text);
  void Error(const QString& text);
  // Any other event: fields are added to the object.
  void Emit(const QString& event, QJsonObject fields = {});

private:
  FILE* out;
  QString unit;
  std::function<void()> onFault;
  QString fault;
  int lastPercent = -1;
};

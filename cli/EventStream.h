#pragma once
#include <QJsonObject>
#include <QString>
#include <cstdio>

// --events: the machine interface of a run. One JSON object per line on
// stdout, each with "event", "unit" and "time"; nothing else is written there.
// A station reads its workers through it, and so can a factory's own software.
class EventStream {
public:
  explicit EventStream(FILE* out = stdout) : out(out) {}

  void SetUnit(const QString& name) { unit = name; }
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
  int lastPercent = -1;
};

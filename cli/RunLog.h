#pragma once
#include <QDateTime>
#include <QFile>
#include <QString>

#include "app/Problem.h"

// --log FILE: one time-stamped line per step and result, appended, so that
// one file keeps the history of a programming station.
class RunLog {
public:
  // Why the log cannot be opened; nothing when it is.
  MaybeProblem Open(const QString& path);
  bool IsOpen() const { return file.isOpen(); }
  // Each line names the unit, so that runs on several units can share one file.
  void SetUnit(const QString& name) { unit = name; }
  // Written and flushed at once: a run that is killed keeps its lines.
  void Line(const QString& text);

  static QString Stamped(const QDateTime& when, const QString& text);

private:
  QFile file;
  QString unit;
};

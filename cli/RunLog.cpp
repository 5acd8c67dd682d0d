#include "cli/RunLog.h"

#include "production/IsoTime.h"

MaybeProblem RunLog::Open(const QString& path) {
  file.setFileName(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) return std::nullopt;
  return Problem(path + ": the log cannot be written: " + file.errorString());
}

QString RunLog::Stamped(const QDateTime& when, const QString& text) {
  // With the offset from UTC, so that the lines of stations in several time
  // zones, or from both sides of a clock change, sort and compare.
  return IsoTimeText(when) + "  " + text;
}

void RunLog::Line(const QString& text) {
  if (!file.isOpen()) return;
  // A message of several lines stays one entry.
  const QString line = unit.isEmpty() ? text : "[" + unit + "] " + text;
  file.write((Stamped(QDateTime::currentDateTime(), QString(line).replace('\n', " / ")) + "\n").toUtf8());
  file.flush();
}

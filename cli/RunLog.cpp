#include "cli/RunLog.h"

QString RunLog::Open(const QString& path) {
  file.setFileName(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) return {};
  return path + ": the log cannot be written: " + file.errorString();
}

QString RunLog::Stamped(const QDateTime& when, const QString& text) {
  // ISO 8601 with the offset from UTC, so that the lines of stations in
  // several time zones, or from both sides of a clock change, sort and compare.
  const int offset = when.offsetFromUtc();
  const QString zone = QString("%1%2:%3")
                           .arg(offset < 0 ? '-' : '+')
                           .arg(qAbs(offset) / 3600, 2, 10, QChar('0'))
                           .arg(qAbs(offset) % 3600 / 60, 2, 10, QChar('0'));
  return when.toString("yyyy-MM-ddTHH:mm:ss.zzz") + zone + "  " + text;
}

void RunLog::Line(const QString& text) {
  if (!file.isOpen()) return;
  // A message of several lines stays one entry.
  file.write((Stamped(QDateTime::currentDateTime(), QString(text).replace('\n', " / ")) + "\n").toUtf8());
  file.flush();
}

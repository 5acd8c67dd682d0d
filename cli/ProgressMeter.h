#pragma once
#include <QElapsedTimer>
#include <QString>
#include <cstdio>

// Progress on stderr: on a terminal one bar line that is redrawn in place,
// with the percentage, the time so far and the time left; into a pipe or a
// file a line each time another tenth is reached, so a log stays short.
class ProgressMeter {
public:
  enum Mode { Off, Bar, Steps };
  explicit ProgressMeter(Mode mode, FILE* out = stderr);

  // progress 0 to 100 of the operation whose message line reads label. A
  // progress below the last one, or another label, starts a new measure.
  void Show(const QString& label, int progress);
  // Takes the bar off the terminal line, so that other output starts at the
  // line's beginning; the next Show draws it again.
  void Clear();

  // StepLabel, the part of the line the bar keeps while it runs.
  static QString Label(const QString& messageText);
  static QString BarLine(const QString& label, int progress, qint64 elapsedMs);
  static QString StepLine(const QString& label, int progress);

private:
  void Write(const QString& text);

  Mode mode;
  FILE* out;
  QElapsedTimer clock;
  QString label;
  int last = -1;
  QString drawn;
};

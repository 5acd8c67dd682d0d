#pragma once
#include <QElapsedTimer>
#include <QList>
#include <QString>

// Every step of a chip with its result and time, for its record in the
// history: a step opens when its message line first shows and ends when
// that line is final ("Programming ..." then "Programming ...   OK!").
struct ChipStep {
  QString name;
  QString result;
  double seconds = 0;
};

// "Programming ..." of "Programming ...   OK!": what stays the same
// while an operation runs, and the step's name.
QString StepLabel(const QString& messageText);

class ChipSteps {
public:
  void Started(const QString& label);
  void Ended(const QString& messageText);
  // The steps since the last call.
  QList<ChipStep> Take();

private:
  QList<ChipStep> steps;
  QElapsedTimer clock;
  bool open = false;
};

#pragma once
#include <QJsonObject>
#include <QList>
#include <QString>
#include <cstdio>
#include <memory>

class StationUnit;

// What a station shows while its units run. On a terminal the round's
// number, then one line per unit, redrawn in place, that ends in PASS or
// FAIL (in colour unless NO_COLOR is set or TERM is dumb). Elsewhere one
// line per event, each led by "round N  " and the unit's name (progress
// only at each tenth, so that a log stays short), and after a unit's chip
// line a line of its own with the verdict.
class StationDisplay {
public:
  StationDisplay(const QList<StationUnit*>& units, bool terminal, bool quiet, FILE* out);

  void RoundStarted(int round);
  void Event(const StationUnit& unit, const QJsonObject& event);
  // Redraws the terminal lines; nothing elsewhere.
  void Refresh();
  void RoundEnded();

  static QString EventLine(const QString& name, int nameWidth, const QJsonObject& event);

private:
  // "PASS", "FAIL  Programming at 0100  chip failure", or empty while the
  // unit's chip has not ended as either (still running, not started, stopped).
  QString Verdict(const StationUnit& unit) const;
  // The unit's terminal line: name, elapsed time, serial number, then the step or the verdict.
  QString StatusLine(const StationUnit& unit) const;
  QString SerialPart(const StationUnit& unit) const;
  void Write(const QString& text);

  QList<StationUnit*> units;
  bool terminal;
  bool quiet;
  bool colour;
  FILE* out;
  int nameWidth = 4;
  int drawnLines = 0;
  QString roundPrefix;
};

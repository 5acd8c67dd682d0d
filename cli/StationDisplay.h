#pragma once
#include <QJsonObject>
#include <QList>
#include <QString>
#include <cstdio>
#include <memory>

class StationUnit;

// What a station shows while its units run. On a terminal one line per
// unit, redrawn in place; elsewhere one line per event, the unit's name
// first (progress only at each tenth, so that a log stays short).
class StationDisplay {
public:
  StationDisplay(const QList<StationUnit*>& units, bool terminal, bool quiet, FILE* out);

  void RoundStarted();
  void Event(const StationUnit& unit, const QJsonObject& event);
  // Redraws the terminal lines; nothing elsewhere.
  void Refresh();
  void RoundEnded();

  static QString EventLine(const QString& name, int nameWidth, const QJsonObject& event);

private:
  void Write(const QString& text);

  QList<StationUnit*> units;
  bool terminal;
  bool quiet;
  FILE* out;
  int nameWidth = 4;
  int drawnLines = 0;
};

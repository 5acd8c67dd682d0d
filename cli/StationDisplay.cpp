#include "cli/StationDisplay.h"

#include "production/StationUnit.h"

StationDisplay::StationDisplay(const QList<StationUnit*>& units, bool terminal, bool quiet, FILE* out)
    : units(units), terminal(terminal), quiet(quiet), out(out) {
  for (const StationUnit* u : units) nameWidth = qMax(nameWidth, int(u->Name().size()));
}

QString StationDisplay::EventLine(const QString& name, int nameWidth, const QJsonObject& e) {
  const QString kind = e["event"].toString();
  QString text;
  if (kind == "step" || kind == "message" || kind == "result")
    text = e["text"].toString();
  else if (kind == "error")
    text = "error: " + e["text"].toString();
  else if (kind == "progress")
    text = QString("%1%").arg(e["percent"].toInt());
  else if (kind == "found")
    text = "firmware " + e["firmware"].toString();
  else if (kind == "chip")
    text = QString("chip %1%2: %3")
               .arg(e["chip"].toInt())
               .arg(e.contains("serial") ? ", serial " + e["serial"].toString() : QString(), e["result"].toString());
  else if (kind == "exit")
    text = QString("exit %1").arg(e["exit_code"].toInt());
  else
    return {};
  return QString("%1  %2").arg(name, -nameWidth).arg(text);
}

void StationDisplay::RoundStarted() { drawnLines = 0; }

void StationDisplay::Event(const StationUnit& unit, const QJsonObject& e) {
  if (quiet || terminal) return;
  if (e["event"].toString() == "progress" && e["percent"].toInt() % 10 != 0) return;
  const QString line = EventLine(unit.Name(), nameWidth, e);
  if (!line.isEmpty()) Write(line + '\n');
}

void StationDisplay::Refresh() {
  if (quiet || !terminal) return;
  QString text = drawnLines > 0 ? QString("\033[%1A").arg(drawnLines) : QString();
  for (const StationUnit* u : units) text += "\r" + u->StatusLine(nameWidth) + "\033[K\n";
  drawnLines = int(units.size());
  Write(text);
}

void StationDisplay::RoundEnded() {
  Refresh();
  drawnLines = 0;
}

void StationDisplay::Write(const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
  std::fflush(out);
}

/*
 * Shows the progress of a station's units in one of two ways. On a terminal Refresh redraws a
 * block of status lines from the units' present state, and Event does nothing; elsewhere Event
 * prints lines as events arrive, and Refresh does nothing. RoundStarted comes before either and
 * RoundEnded closes the round, and drawnLines carries the height of the block from one redraw to
 * the next. Quiet silences both ways.
 */
#include "cli/StationDisplay.h"

#include "ops/RunClock.h"
#include "production/ExitCodes.h"
#include "production/StationUnit.h"

namespace {

// Colour unless NO_COLOR is set and not empty (the no-color.org convention)
// or the terminal says it is a dumb one.
bool ColourAllowed() { return qEnvironmentVariableIsEmpty("NO_COLOR") && qEnvironmentVariable("TERM") != "dumb"; }

// The code is a terminal colour sequence, "1;32" for bold green and "1;31" for bold red; the
// trailing 0 resets it so that the following text stays plain.
QString Coloured(const QString& word, const char* code) { return QString("\033[%1m%2\033[0m").arg(code, word); }

}  // namespace

StationDisplay::StationDisplay(const QList<StationUnit*>& units, bool terminal, bool quiet, FILE* out)
    : units(units), terminal(terminal), quiet(quiet), colour(terminal && ColourAllowed()), out(out) {
  // Names are padded to the longest one, and to at least four characters.
  for (const StationUnit* u : units) nameWidth = qMax(nameWidth, int(u->Name().size()));
}

// An event of another kind gives an empty line, which Event takes as nothing to print. The
// negative field width pads the name on its right.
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

QString StationDisplay::Verdict(const StationUnit& unit) const {
  const QJsonObject& chip = unit.RoundChip();
  // A missing exit_code reads as -1 here, not as toInt's usual 0.
  const int code = chip["exit_code"].toInt(-1);
  if (chip.isEmpty() || chip["result"].toString() == NotStartedResult || code == ExitStopped) return {};
  if (code == ExitSucceeded) return colour ? Coloured("PASS", "1;32") : QString("PASS");
  const QString where = unit.FailurePlace();
  QString text = colour ? Coloured("FAIL", "1;31") : QString("FAIL");
  if (!where.isEmpty()) text += "  " + where;
  return text + "  " + chip["result"].toString();
}

QString StationDisplay::SerialPart(const StationUnit& unit) const {
  const QString serial = unit.SerialText();
  return serial.isEmpty() ? QString() : "serial " + serial + "  ";
}

QString StationDisplay::StatusLine(const StationUnit& unit) const {
  const qint64 ms = unit.ElapsedMs();
  // A negative time means none to show; the field is still padded to five characters, so the
  // columns stay in line.
  const QString elapsed = ms >= 0 ? RunClock::ClockText(ms) : QString();
  QString state;
  // A running unit shows its step, with the percentage unless that is negative. A finished one
  // shows its verdict, or the round's own text and result when Verdict has none, as for a stopped
  // chip.
  if (!unit.RoundOver())
    state = unit.Percent() >= 0 ? QString("%1 %2%").arg(unit.Step()).arg(unit.Percent(), 3) : unit.Step();
  else if (const QString verdict = Verdict(unit); !verdict.isEmpty())
    state = verdict;
  else
    state = QString("%1  %2").arg(unit.RoundText(), unit.RoundResult());
  return QString("%1  %2  %3%4").arg(unit.Name(), -nameWidth).arg(elapsed, 5).arg(SerialPart(unit), state);
}

void StationDisplay::RoundStarted(int round) {
  // The first Refresh of a round must not move up over text printed before it.
  drawnLines = 0;
  roundPrefix = QString("round %1  ").arg(round);
  if (!quiet && terminal) Write(QString("Round %1\n").arg(round));
}

void StationDisplay::Event(const StationUnit& unit, const QJsonObject& e) {
  if (quiet || terminal) return;
  const QString kind = e["event"].toString();
  // 0, 10, 20 and so on pass; a step that jumps from 19 to 21 prints neither.
  if (kind == "progress" && e["percent"].toInt() % 10 != 0) return;
  const QString line = EventLine(unit.Name(), nameWidth, e);
  if (line.isEmpty()) return;
  QString text = roundPrefix + line + '\n';
  // Verdict reads the unit and not the event, so the unit must have taken in its chip's result
  // before this call.
  if (kind == "chip")
    if (const QString verdict = Verdict(unit); !verdict.isEmpty())
      text += roundPrefix + QString("%1  %2%3\n").arg(unit.Name(), -nameWidth).arg(SerialPart(unit), verdict);
  Write(text);
}

void StationDisplay::Refresh() {
  if (quiet || !terminal) return;
  // Moves the cursor up to the first line of the last drawing. Each line is then rewritten from
  // its start and its old tail erased, and the closing line end leaves the cursor below the block
  // for the next redraw.
  QString text = drawnLines > 0 ? QString("\033[%1A").arg(drawnLines) : QString();
  for (const StationUnit* u : units) text += "\r" + StatusLine(*u) + "\033[K\n";
  drawnLines = int(units.size());
  Write(text);
}

void StationDisplay::RoundEnded() {
  Refresh();
  // The final state stays on the screen, since a later drawing no longer moves up over it.
  drawnLines = 0;
}

void StationDisplay::Write(const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
  std::fflush(out);
}

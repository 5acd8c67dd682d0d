/*
 * Keeps a list of serial numbers as the lines of its text and hands out the free ones by changing
 * only their status. Parse builds the lines, Take reserves one, Settle replaces that mark with the
 * outcome, and Text writes everything back. Nothing here touches a file: SerialSource applies each
 * change to a freshly parsed list under the file's lock.
 */
#include "production/SerialList.h"

#include <QHash>
#include <QStringList>

#include "production/NumberText.h"
#include "production/SerialNumber.h"

namespace {

constexpr char Reserved[] = "reserved";
constexpr char Used[] = "used";
constexpr char Failed[] = "failed";

// Blanks and case do not count, so "Serial, Status" is a header too.
bool IsHeader(const QString& line) {
  const QString bare = QString(line).remove(' ').toLower();
  return bare == "serial" || bare == "serial,status";
}

}  // namespace

Result<uint64_t> SerialList::Take(const SerialField&) {
  QHash<QString, int> counts;
  for (Line& line : lines) {
    // A header or blank line has the number 0 by default, which must not be handed out.
    if (line.written.isEmpty()) continue;
    if (line.status.isEmpty()) {
      line.status = Reserved;
      return line.number;
    }
    ++counts[line.status];
  }
  return Problem(QString("no number of the list is left (%1 used, %2 failed, %3 reserved)")
                     .arg(counts.value(Used))
                     .arg(counts.value(Failed))
                     .arg(counts.value(Reserved)));
}

void SerialList::Settle(const SerialField&, uint64_t number, SerialState state) {
  Line* line = LineOf(number);
  if (!line) return;
  switch (state) {
    case SerialState::Committed: line->status = Used; break;
    // An empty status frees the line, and as Take searches from the top, it goes out before the
    // free lines below it.
    case SerialState::Returned: line->status.clear(); break;
    case SerialState::Skipped:
    // Both states are written as "failed", so the file does not tell them apart.
    case SerialState::Spent: line->status = Failed; break;
  }
}

QList<uint64_t> SerialList::Free() const {
  QList<uint64_t> free;
  for (const Line& line : lines)
    if (!line.written.isEmpty() && line.status.isEmpty()) free << line.number;
  return free;
}

SerialList::Line* SerialList::LineOf(uint64_t number) {
  // Parse refuses repeated numbers, so the first match is the only one.
  for (Line& line : lines)
    if (!line.written.isEmpty() && line.number == number) return &line;
  return nullptr;
}

QByteArray SerialList::Text() const {
  QByteArray text;
  for (const Line& line : lines) {
    // The number goes back as it was written: 0x10 stays 0x10 and does not become 16.
    const QString shown = line.written.isEmpty() ? line.kept
                          : line.status.isEmpty() ? line.written
                                                  : line.written + ',' + line.status;
    text += shown.toUtf8() + lineEnd;
  }
  return text;
}

Result<SerialList> SerialList::Parse(const QByteArray& text) {
  SerialList list;
  // A single CRLF is enough for Text to end every line that way.
  if (text.contains("\r\n")) list.lineEnd = "\r\n";
  QStringList rows = QString::fromUtf8(text).split('\n');
  // The end of the last line is no line of its own.
  if (!rows.isEmpty() && rows.last().isEmpty()) rows.removeLast();
  // Keyed by value, not by text, so 16 and 0x10 count as the same number.
  QHash<uint64_t, int> listedAt;
  bool seenNumber = false;
  for (int i = 0; i < rows.size(); ++i) {
    const QString row = QString(rows[i]).remove('\r');
    const int lineNumber = i + 1;
    const auto fail = [&](const QString& why) { return Problem(QString("line %1: %2").arg(lineNumber).arg(why)); };
    const QString shown = QString("\"%1\"").arg(row.trimmed().left(40));
    Line line;
    // Once a number has been seen, a header line is refused like any other text.
    if (row.trimmed().isEmpty() || (!seenNumber && IsHeader(row))) {
      line.kept = row;
      list.lines << line;
      continue;
    }
    const QStringList fields = row.split(',');
    const auto number = DecimalOrHexValue(fields[0].trimmed());
    if (!number || fields.size() > 2)
      return fail(QString("the serial list holds %1, not a serial number with its status").arg(shown));
    line.written = fields[0].trimmed();
    line.number = *number;
    // value(1) is empty when there is no comma, so "12" and "12," are both free.
    line.status = fields.value(1).trimmed();
    if (!line.status.isEmpty() && line.status != Reserved && line.status != Used && line.status != Failed)
      return fail(QString("%1 has the status \"%2\"; a line's status is reserved, used, failed or none")
                      .arg(shown, line.status.left(20)));
    if (const auto before = listedAt.constFind(line.number); before != listedAt.constEnd())
      return fail(QString("%1 lists the number of line %2 again").arg(shown).arg(*before));
    listedAt.insert(line.number, lineNumber);
    seenNumber = true;
    list.lines << line;
  }
  if (!seenNumber) return Problem("the serial list holds no serial number");
  return list;
}

/*
 * Renders a list of chip records as a plain table, CSV, JSON or a summary with yields. The CSV and
 * JSON take their fields from ChipRecordFields, so a field added there appears in both, while the
 * steps are added separately. The table picks its own few columns. The summary first tallies the
 * records under a key and then lays out the rows, because the column widths depend on the tallies.
 */
#include "cli/HistoryReport.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QStringList>

#include "production/ChipRecordFields.h"

namespace {

QString StepsText(const ChipRecord& r) {
  QStringList steps;
  for (const ChipStep& s : r.steps) steps << QString("%1=%2 (%3 s)").arg(s.name, s.result).arg(s.seconds, 0, 'f', 3);
  return steps.join("; ");
}

QString CsvField(QString text) {
  // Quotes are put only around a text that needs them. A field a"b becomes "a""b", with the inner
  // quote doubled so that it does not end the field.
  if (!text.contains(',') && !text.contains('"') && !text.contains('\n')) return text;
  return '"' + text.replace('"', "\"\"") + '"';
}

QString OrDash(const QString& text) { return text.isEmpty() ? "-" : text; }

}  // namespace

QString HistoryTable(const QList<ChipRecord>& records) {
  QString text;
  for (const ChipRecord& r : records)
    text += QString("%1  %2  %3  %4  serial %5  %6%7\n")
                .arg(r.started, r.byId.isEmpty() ? r.port : r.byId, r.device,
                     r.file == "-" ? r.file : OrDash(QFileInfo(r.file).fileName()),
                     r.serial ? QString::number(qulonglong(*r.serial)) : "-", r.result,
                     r.address ? QString(" at %1").arg(*r.address, 4, 16, QChar('0')).toUpper() : QString());
  return text;
}

QString HistoryCsv(const QList<ChipRecord>& records) {
  QStringList header;
  // The header and the rows walk the same list, which keeps names and values in step; steps is the
  // extra last column in both.
  for (const ChipRecordField& field : ChipRecordFields()) header << field.name;
  QString text = header.join(',') + ",steps\n";
  for (const ChipRecord& r : records) {
    QStringList quoted;
    for (const ChipRecordField& field : ChipRecordFields()) quoted << CsvField(field.get(r).toString());
    text += quoted.join(',') + ',' + CsvField(StepsText(r)) + '\n';
  }
  return text;
}

QByteArray HistoryJson(const QList<ChipRecord>& records) {
  QJsonArray list;
  for (const ChipRecord& r : records) {
    QJsonArray steps;
    for (const ChipStep& s : r.steps) steps.append(QJsonObject{{"name", s.name}, {"result", s.result}, {"seconds", s.seconds}});
    QJsonObject o{{"steps", steps}};
    // Going through the variant lets a number stay a number in the JSON, where the CSV writes
    // text.
    for (const ChipRecordField& field : ChipRecordFields()) o[field.name] = QJsonValue::fromVariant(field.get(r));
    list.append(o);
  }
  return QJsonDocument(list).toJson(QJsonDocument::Indented);
}

QString HistorySummary(const QList<ChipRecord>& records, SummaryBy by) {
  // The day, then what else the rows are by.
  using Key = std::pair<QString, QString>;
  const auto keyOf = [by](const ChipRecord& r) -> Key {
    switch (by) {
      // The day is left empty, so one row gathers a unit's records from all days.
      case SummaryBy::Unit: return {QString(), OrDash(r.unit)};
      case SummaryBy::Operator: return {QString(), OrDash(r.operatorText)};
      case SummaryBy::DeviceAndDay: break;
    }
    // The first ten characters of started serve as the day.
    return {r.started.left(10), r.device};
  };
  // QMap keeps its keys sorted, so the rows come out by day and then by name without a separate
  // sort.
  QMap<Key, ChipTally> tallies;
  for (const ChipRecord& r : records) tallies[keyOf(r)].Add(r);
  const QString heading = by == SummaryBy::Unit ? "unit" : by == SummaryBy::Operator ? "operator" : "device";
  // Wide enough for the heading and the longest name, and never below 6: a unit called Station-12
  // makes it 10.
  int width = qMax(6, int(heading.size()));
  bool anyNotStarted = false;
  for (auto it = tallies.cbegin(); it != tallies.cend(); ++it) {
    width = qMax(width, int(it.key().second.size()));
    anyNotStarted = anyNotStarted || it->notStarted > 0;
  }
  // Only where there is something to count: a history of chips made reads as it always has.
  const auto notStarted = [&](const QString& column) { return anyNotStarted ? "  " + column : QString(); };
  // The negative width aligns to the left; in the other summaries the column vanishes, with its
  // spacing.
  const auto day = [by](const QString& text) {
    return by == SummaryBy::DeviceAndDay ? QString("%1  ").arg(text, -10) : QString();
  };
  // The heading and the rows share one pattern and the same widths. "not started" is 11 characters
  // long, the width its counts get below.
  QString text = QString("%1%2  %3  %4  %5%6  %7\n")
                     .arg(day("day"))
                     .arg(heading, -width)
                     .arg("chips", 6)
                     .arg("passed", 6)
                     .arg("failed", 6)
                     .arg(notStarted("not started"))
                     .arg("yield %", 7);
  // Failed is worked out, not stored: 12 chips with 10 passed show 2.
  for (auto it = tallies.cbegin(); it != tallies.cend(); ++it)
    text += QString("%1%2  %3  %4  %5%6  %7\n")
                .arg(day(it.key().first))
                .arg(it.key().second, -width)
                .arg(it->chips, 6)
                .arg(it->passed, 6)
                .arg(it->chips - it->passed, 6)
                .arg(notStarted(QString("%1").arg(it->notStarted, 11)))
                .arg(YieldText(it->passed, it->chips), 7);
  return text;
}

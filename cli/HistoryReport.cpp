#include "cli/HistoryReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QStringList>

namespace {

QString CrcText(const ChipRecord& r) { return r.crc32 ? QString("%1").arg(*r.crc32, 8, 16, QChar('0')).toUpper() : QString(); }
QString SerialText(const ChipRecord& r) { return r.serial ? QString::number(qulonglong(*r.serial)) : QString(); }
QString AddressText(const ChipRecord& r) {
  return r.address ? QString("%1").arg(*r.address, 4, 16, QChar('0')).toUpper() : QString();
}

QString StepsText(const ChipRecord& r) {
  QStringList steps;
  for (const ChipStep& s : r.steps) steps << QString("%1=%2 (%3 s)").arg(s.name, s.result).arg(s.seconds, 0, 'f', 3);
  return steps.join("; ");
}

QString CsvField(QString text) {
  if (!text.contains(',') && !text.contains('"') && !text.contains('\n')) return text;
  return '"' + text.replace('"', "\"\"") + '"';
}

}  // namespace

QString YieldText(int passed, int chips) { return chips ? QString::number(100.0 * passed / chips, 'f', 1) : "-"; }

QString HistoryTable(const QList<ChipRecord>& records) {
  QString text;
  for (const ChipRecord& r : records)
    text += QString("%1  %2  %3  %4  serial %5  %6%7\n")
                .arg(r.started, r.byId.isEmpty() ? r.port : r.byId, r.device, r.file.isEmpty() ? "-" : r.file,
                     SerialText(r).isEmpty() ? "-" : SerialText(r), r.result,
                     r.address ? " at " + AddressText(r) : QString());
  return text;
}

QString HistoryCsv(const QList<ChipRecord>& records) {
  QString text =
      "started,ended,host,operator,command,port,by_id,usb_serial,firmware,device,file,file_size,crc32,serial,"
      "serial_state,address,exit_code,result,version,steps\n";
  for (const ChipRecord& r : records) {
    const QStringList fields{r.started, r.ended, r.host, r.operatorText, r.command, r.port, r.byId, r.usbSerial,
                             r.firmware, r.device, r.file, r.fileSize ? QString::number(*r.fileSize) : QString(),
                             CrcText(r), SerialText(r), r.serialState, AddressText(r), QString::number(r.exitCode),
                             r.result, r.version, StepsText(r)};
    QStringList quoted;
    for (const QString& f : fields) quoted << CsvField(f);
    text += quoted.join(',') + '\n';
  }
  return text;
}

QByteArray HistoryJson(const QList<ChipRecord>& records) {
  QJsonArray list;
  for (const ChipRecord& r : records) {
    QJsonArray steps;
    for (const ChipStep& s : r.steps) steps.append(QJsonObject{{"name", s.name}, {"result", s.result}, {"seconds", s.seconds}});
    QJsonObject o{{"started", r.started}, {"ended", r.ended}, {"host", r.host}, {"operator", r.operatorText},
                  {"command", r.command}, {"port", r.port}, {"by_id", r.byId}, {"usb_serial", r.usbSerial},
                  {"firmware", r.firmware}, {"device", r.device}, {"file", r.file}, {"crc32", CrcText(r)},
                  {"serial", SerialText(r)}, {"serial_state", r.serialState}, {"address", AddressText(r)},
                  {"exit_code", r.exitCode}, {"result", r.result}, {"version", r.version}, {"steps", steps}};
    if (r.fileSize) o["file_size"] = double(*r.fileSize);
    list.append(o);
  }
  return QJsonDocument(list).toJson(QJsonDocument::Indented);
}

QString HistorySummary(const QList<ChipRecord>& records) {
  struct Tally {
    int chips = 0, passed = 0, notStarted = 0;
  };
  QMap<std::pair<QString, QString>, Tally> tallies;
  for (const ChipRecord& r : records) {
    Tally& t = tallies[{r.started.left(10), r.device}];
    if (r.result == NotStartedResult) {
      ++t.notStarted;
      continue;
    }
    ++t.chips;
    if (r.exitCode == 0) ++t.passed;
  }
  int width = 6;
  bool anyNotStarted = false;
  for (auto it = tallies.cbegin(); it != tallies.cend(); ++it) {
    width = qMax(width, int(it.key().second.size()));
    anyNotStarted = anyNotStarted || it->notStarted > 0;
  }
  // Only where there is something to count: a history of chips made reads as it always has.
  const auto notStarted = [&](const QString& column) { return anyNotStarted ? "  " + column : QString(); };
  QString text = QString("%1  %2  %3  %4  %5%6  %7\n")
                     .arg("day", -10)
                     .arg("device", -width)
                     .arg("chips", 6)
                     .arg("passed", 6)
                     .arg("failed", 6)
                     .arg(notStarted("not started"))
                     .arg("yield %", 7);
  for (auto it = tallies.cbegin(); it != tallies.cend(); ++it)
    text += QString("%1  %2  %3  %4  %5%6  %7\n")
                .arg(it.key().first, -10)
                .arg(it.key().second, -width)
                .arg(it->chips, 6)
                .arg(it->passed, 6)
                .arg(it->chips - it->passed, 6)
                .arg(notStarted(QString("%1").arg(it->notStarted, 11)))
                .arg(YieldText(it->passed, it->chips), 7);
  return text;
}

#include "production/History.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QVariant>
#include <atomic>

#include "production/HistorySchema.h"
#include "production/HistorySql.h"

namespace {

QVariant Optional(const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); }

}  // namespace

History::History() {
  static std::atomic<int> count{0};
  connection = QString("quorven-history-%1").arg(++count);
}

History::~History() {
  if (!QSqlDatabase::contains(connection)) return;
  QSqlDatabase::database(connection, false).close();
  QSqlDatabase::removeDatabase(connection);
}

QString History::DefaultPath() {
  QString data = qEnvironmentVariable("XDG_DATA_HOME");
  if (data.isEmpty()) data = QDir::homePath() + "/.local/share";
  return data + "/quorven/history.db";
}

QStringList History::CompanionFiles(const QString& path) { return {path + "-wal", path + "-shm"}; }

QString History::Open(const QString& path) {
  if (!QSqlDatabase::isDriverAvailable("QSQLITE"))
    return "the history needs Qt's SQLite driver (Debian: libqt6sql6-sqlite)";
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
  db.setDatabaseName(path);
  // A writer that finds the file busy waits instead of failing.
  db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=10000");
  if (!db.open()) return HistoryFault(path + ": the history cannot be opened", db.lastError());
  if (const QString fault = CheckHistorySchema(db, path); !fault.isEmpty()) return fault;
  QSqlQuery q(db);
  // Only the first writer switches the file to WAL; it stays so.
  if (!ExecWhileBusy(q, "PRAGMA journal_mode")) return HistoryFault(path, q.lastError());
  const bool wal = q.next() && q.value(0).toString().compare("wal", Qt::CaseInsensitive) == 0;
  q.finish();
  if (!wal && !ExecWhileBusy(q, "PRAGMA journal_mode=WAL")) return HistoryFault(path, q.lastError());
  q.finish();
  return PrepareHistorySchema(db, path);
}

QString History::Write(const ChipRecord& r) {
  QSqlDatabase db = QSqlDatabase::database(connection, false);
  if (!db.isOpen()) return "the history is not open";
  if (!db.transaction()) return HistoryFault("history", db.lastError());
  QSqlQuery q(db);
  q.prepare(
      "INSERT INTO chips (started, ended, host, operator, command, port, by_id, usb_serial, firmware, device,"
      " file, file_size, crc32, serial, serial_state, address, exit_code, result, version)"
      " VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
  for (const QVariant& v :
       {QVariant(r.started), QVariant(r.ended), Optional(r.host), Optional(r.operatorText), Optional(r.command),
        Optional(r.port), Optional(r.byId), Optional(r.usbSerial), Optional(r.firmware), Optional(r.device),
        Optional(r.file), r.fileSize ? QVariant(*r.fileSize) : QVariant(),
        r.crc32 ? QVariant(QString("%1").arg(*r.crc32, 8, 16, QChar('0')).toUpper()) : QVariant(),
        r.serial ? QVariant(QString::number(qulonglong(*r.serial))) : QVariant(), Optional(r.serialState),
        r.address ? QVariant(QString("%1").arg(*r.address, 4, 16, QChar('0')).toUpper()) : QVariant(),
        QVariant(r.exitCode), Optional(r.result), Optional(r.version)})
    q.addBindValue(v);
  QString fault = q.exec() ? QString() : HistoryFault("history", q.lastError());
  const QVariant id = q.lastInsertId();
  for (int i = 0; fault.isEmpty() && i < r.steps.size(); ++i) {
    QSqlQuery step(db);
    step.prepare("INSERT INTO steps (chip_id, position, name, result, seconds) VALUES (?,?,?,?,?)");
    for (const QVariant& v : {id, QVariant(i + 1), QVariant(r.steps[i].name), QVariant(r.steps[i].result),
                              QVariant(qRound64(r.steps[i].seconds * 1000) / 1000.0)})
      step.addBindValue(v);
    if (!step.exec()) fault = HistoryFault("history", step.lastError());
  }
  if (fault.isEmpty() && db.commit()) return {};
  if (fault.isEmpty()) fault = HistoryFault("history", db.lastError());
  db.rollback();
  return fault;
}

QList<ChipRecord> History::Read(const Filter& filter, QString* error) {
  QList<ChipRecord> records;
  QSqlDatabase db = QSqlDatabase::database(connection, false);
  QSqlQuery q(db);
  q.prepare(
      "SELECT id, started, ended, host, operator, command, port, by_id, usb_serial, firmware, device, file,"
      " file_size, crc32, serial, serial_state, address, exit_code, result, version FROM chips"
      " WHERE started >= ? AND (? OR device = ? COLLATE NOCASE) ORDER BY started, id");
  q.addBindValue(filter.since.isEmpty() ? QString("") : filter.since);
  q.addBindValue(filter.device.isEmpty());
  q.addBindValue(filter.device.isEmpty() ? QString("") : filter.device);
  if (!q.exec()) {
    *error = HistoryFault("history", q.lastError());
    return records;
  }
  QSqlQuery s(db);
  s.prepare("SELECT name, result, seconds FROM steps WHERE chip_id = ? ORDER BY position");
  while (q.next()) {
    ChipRecord r;
    QStringList text;
    for (int c = 1; c <= 11; ++c) text << q.value(c).toString();
    r.started = text[0], r.ended = text[1], r.host = text[2], r.operatorText = text[3], r.command = text[4];
    r.port = text[5], r.byId = text[6], r.usbSerial = text[7], r.firmware = text[8], r.device = text[9];
    r.file = text[10];
    if (!q.value(12).isNull()) r.fileSize = q.value(12).toLongLong();
    bool ok = false;
    if (const uint32_t crc = q.value(13).toString().toUInt(&ok, 16); ok) r.crc32 = crc;
    if (const qulonglong serial = q.value(14).toString().toULongLong(&ok); ok) r.serial = serial;
    r.serialState = q.value(15).toString();
    if (const int address = q.value(16).toString().toInt(&ok, 16); ok) r.address = address;
    r.exitCode = q.value(17).toInt();
    r.result = q.value(18).toString();
    r.version = q.value(19).toString();
    s.addBindValue(q.value(0));
    if (s.exec())
      while (s.next()) r.steps.append({s.value(0).toString(), s.value(1).toString(), s.value(2).toDouble()});
    records.append(r);
  }
  return records;
}

#include "production/History.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QVariant>
#include <atomic>

#include "production/ChipRecordFields.h"
#include "production/HistorySchema.h"
#include "production/HistorySql.h"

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
  QStringList columns;
  QList<QVariant> values;
  // The database numbers the record.
  for (const ChipRecordField& field : ChipRecordFields())
    if (QString(field.name) != "id") {
      columns << field.name;
      values << field.get(r);
    }
  QSqlQuery q(db);
  q.prepare(QString("INSERT INTO chips (%1) VALUES (%2)")
                .arg(columns.join(", "), QStringList(columns.size(), "?").join(',')));
  for (const QVariant& v : values) q.addBindValue(v);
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
  QStringList columns, conditions;
  for (const ChipRecordField& field : ChipRecordFields()) columns << field.name;
  QList<QVariant> values;
  const auto where = [&](const QString& condition, const QVariant& value) {
    conditions << condition;
    values << value;
  };
  if (!filter.since.isEmpty()) where("started >= ?", filter.since);
  if (!filter.device.isEmpty()) where("device = ? COLLATE NOCASE", filter.device);
  if (filter.serial) where("serial = ?", QString::number(qulonglong(*filter.serial)));
  if (!filter.unit.isEmpty()) where("unit = ?", filter.unit);
  if (!filter.runId.isEmpty()) where("run_id = ?", filter.runId);
  // A prefix of a hexadecimal digest, whatever its case: no LIKE wildcard can be in it.
  if (!filter.imageSha256.isEmpty()) where("image_sha256 LIKE ? || '%'", filter.imageSha256.toLower());
  QSqlQuery q(db);
  q.prepare(QString("SELECT %1 FROM chips%2 ORDER BY started, id")
                .arg(columns.join(", "), conditions.isEmpty() ? QString() : " WHERE " + conditions.join(" AND ")));
  for (const QVariant& v : values) q.addBindValue(v);
  if (!q.exec()) {
    *error = HistoryFault("history", q.lastError());
    return records;
  }
  QSqlQuery s(db);
  s.prepare("SELECT name, result, seconds FROM steps WHERE chip_id = ? ORDER BY position");
  while (q.next()) {
    ChipRecord r;
    int c = 0;
    for (const ChipRecordField& field : ChipRecordFields()) field.set(r, q.value(c++));
    s.addBindValue(q.value(0));
    if (s.exec())
      while (s.next()) r.steps.append({s.value(0).toString(), s.value(1).toString(), s.value(2).toDouble()});
    records.append(r);
  }
  return records;
}

#include "production/HistorySchema.h"

#include <QStringList>
#include <QVariant>
#include <vector>

#include "production/HistorySql.h"

namespace {

struct Table {
  const char* name;
  // Each a column's definition, its name first.
  std::vector<const char*> columns;
  const char* constraints;
};

const Table Tables[] = {
    {"chips",
     {"id INTEGER PRIMARY KEY", "started TEXT NOT NULL", "ended TEXT NOT NULL", "host TEXT", "operator TEXT",
      "command TEXT", "port TEXT", "by_id TEXT", "usb_serial TEXT", "firmware TEXT", "device TEXT", "file TEXT",
      "file_size INTEGER", "crc32 TEXT", "serial TEXT", "serial_state TEXT", "address TEXT",
      "exit_code INTEGER NOT NULL", "result TEXT", "version TEXT"},
     ""},
    {"steps",
     {"chip_id INTEGER NOT NULL REFERENCES chips(id)", "position INTEGER NOT NULL", "name TEXT", "result TEXT",
      "seconds REAL"},
     ", PRIMARY KEY (chip_id, position)"},
};

QString ColumnName(const char* definition) { return QString::fromLatin1(definition).section(' ', 0, 0); }

QString CreateStatement(const Table& table) {
  QStringList columns;
  for (const char* column : table.columns) columns << QString::fromLatin1(column);
  return QString("CREATE TABLE IF NOT EXISTS %1 (%2%3)").arg(table.name, columns.join(", "), table.constraints);
}

QString LaterVersion(const QString& path, const QString& what) {
  return QString("%1: %2; this quorven-cli writes history version %3 and leaves the file as it is. Name another"
                 " --history file, or use the quorven-cli that wrote it.")
      .arg(path, what)
      .arg(HistorySchemaVersion);
}

// Why the table's columns are not this build's; empty when they are.
QString ColumnFault(QSqlQuery& q, const Table& table, const QString& path) {
  QStringList found;
  if (!ExecWhileBusy(q, QString("PRAGMA table_info(%1)").arg(table.name))) return HistoryFault(path, q.lastError());
  while (q.next()) found << q.value(1).toString();
  q.finish();
  // A table not there yet is made.
  if (found.isEmpty()) return {};
  QStringList known;
  for (const char* column : table.columns) known << ColumnName(column);
  for (const QString& column : found)
    if (!known.contains(column))
      return LaterVersion(path, QString("its table %1 has a column \"%2\" that this quorven-cli does not know,"
                                        " made by a later version")
                                    .arg(table.name, column));
  for (const QString& column : known)
    if (!found.contains(column))
      return QString("%1: its table %2 lacks the column \"%3\"; it is not a QUORVEN history of version %4")
          .arg(path, table.name, column)
          .arg(HistorySchemaVersion);
  return {};
}

// Why the database is not of this build's layout (its tables that exist);
// empty when it is, or when it is new.
QString LayoutFault(QSqlQuery& q, const QString& path) {
  if (!ExecWhileBusy(q, "PRAGMA user_version") || !q.next()) return HistoryFault(path, q.lastError());
  const int version = q.value(0).toInt();
  q.finish();
  if (version > HistorySchemaVersion)
    return LaterVersion(path, QString("the history database is of version %1").arg(version));
  for (const Table& table : Tables)
    if (const QString fault = ColumnFault(q, table, path); !fault.isEmpty()) return fault;
  return {};
}

QString CreateAndNumber(QSqlQuery& q, const QString& path) {
  // Again inside the transaction: another process may have made the tables meanwhile.
  if (const QString fault = LayoutFault(q, path); !fault.isEmpty()) return fault;
  for (const Table& table : Tables)
    if (!q.exec(CreateStatement(table))) return HistoryFault(path, q.lastError());
  if (!q.exec("CREATE INDEX IF NOT EXISTS chips_started ON chips(started)")) return HistoryFault(path, q.lastError());
  // Written every time: the write that proves the file takes records.
  if (!q.exec(QString("PRAGMA user_version = %1").arg(HistorySchemaVersion)))
    return HistoryFault(path + ": the history cannot be written", q.lastError());
  return {};
}

}  // namespace

QString CheckHistorySchema(QSqlDatabase& db, const QString& path) {
  QSqlQuery q(db);
  return LayoutFault(q, path);
}

QString PrepareHistorySchema(QSqlDatabase& db, const QString& path) {
  QSqlQuery q(db);
  if (!ExecWhileBusy(q, "BEGIN IMMEDIATE")) return HistoryFault(path + ": the history cannot be written", q.lastError());
  QString fault = CreateAndNumber(q, path);
  if (fault.isEmpty() && !q.exec("COMMIT")) fault = HistoryFault(path + ": the history cannot be written", q.lastError());
  if (!fault.isEmpty()) q.exec("ROLLBACK");
  return fault;
}

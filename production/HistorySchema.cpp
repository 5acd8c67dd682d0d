#include "production/HistorySchema.h"

#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

#include "production/HistoryDialect.h"
#include "production/HistorySql.h"

namespace {

struct Column {
  // Its definition, its name first.
  const char* definition;
  // The layout that brought it: a database of an earlier one gets it, NULL in every row kept.
  int since = 1;
  // Its name in the layouts before this one, when it had another.
  const char* formerly = nullptr;
};

struct Table {
  const char* name;
  std::vector<Column> columns;
  const char* constraints;
};

const Table Tables[] = {
    {"chips",
     {{"id INTEGER PRIMARY KEY"}, {"started TEXT NOT NULL"}, {"ended TEXT NOT NULL"}, {"host TEXT"},
      {"operator TEXT"}, {"command TEXT"}, {"port TEXT"}, {"by_id TEXT"}, {"usb_serial TEXT"}, {"firmware TEXT"},
      {"device TEXT"}, {"file TEXT"}, {"file_size INTEGER"},
      // What the chip received, its serial number included.
      {"chip_crc32 TEXT", 1, "crc32"}, {"serial TEXT"}, {"serial_state TEXT"}, {"address TEXT"},
      {"exit_code INTEGER NOT NULL"}, {"result TEXT"}, {"version TEXT"}, {"command_line TEXT", 2},
      {"job TEXT", 2}, {"job_digest TEXT", 2}, {"file_path TEXT", 2}, {"image_sha256 TEXT", 2},
      {"image_crc32 TEXT", 2}, {"serial_address TEXT", 2}, {"serial_width INTEGER", 2},
      {"serial_encoding TEXT", 2}, {"serial_bytes TEXT", 2}, {"run_id TEXT", 2}, {"round INTEGER", 2},
      {"unit TEXT", 2}, {"device_path TEXT", 2}},
     ""},
    {"steps",
     {{"chip_id INTEGER NOT NULL REFERENCES chips(id)"}, {"position INTEGER NOT NULL"}, {"name TEXT"},
      {"result TEXT"}, {"seconds REAL"}},
     ", PRIMARY KEY (chip_id, position)"},
};

QString ColumnName(const Column& column) { return QString::fromLatin1(column.definition).section(' ', 0, 0); }

// The column's name in a database of that layout; empty when it had none there.
QString NameIn(const Column& column, int version) {
  if (column.since > version) return {};
  return column.formerly && version < HistorySchemaVersion ? QString::fromLatin1(column.formerly) : ColumnName(column);
}

QString CreateStatement(const Table& table, const HistoryDialect& dialect) {
  QStringList columns;
  for (const Column& column : table.columns) columns << dialect.Definition(QString::fromLatin1(column.definition));
  return QString("CREATE TABLE IF NOT EXISTS %1 (%2%3)").arg(table.name, columns.join(", "), table.constraints);
}

QString LaterVersion(const QString& path, const QString& what) {
  return QString("%1: %2; this quorven-cli writes history version %3 and leaves the file as it is. Name another"
                 " --history file, or use the quorven-cli that wrote it.")
      .arg(path, what)
      .arg(HistorySchemaVersion);
}

// The layout the database is of: its number, where a database written
// before the number was kept carries 0 and is of the first layout.
std::optional<int> LayoutVersion(QSqlQuery& q, const HistoryDialect& dialect) {
  const std::optional<int> version = dialect.StoredVersion(q);
  if (!version) return std::nullopt;
  return qMax(*version, 1);
}

// Why the table's columns are not those of the layout version; nothing when they are.
MaybeProblem ColumnFault(const QStringList& found, const Table& table, int version, const QString& path) {
  QStringList known;
  for (const Column& column : table.columns)
    if (const QString name = NameIn(column, version); !name.isEmpty()) known << name;
  for (const QString& column : found)
    if (!known.contains(column))
      return Problem(LaterVersion(path, QString("its table %1 has a column \"%2\" that this quorven-cli does not"
                                                " know, made by a later version")
                                            .arg(table.name, column)));
  for (const QString& column : known)
    if (!found.contains(column))
      return Problem(QString("%1: its table %2 lacks the column \"%3\"; it is not a QUORVEN history of version %4")
                         .arg(path, table.name, column)
                         .arg(version));
  return {};
}

// Why the database is not of a layout this build writes or brings up to
// its own (its tables that exist); nothing when it is, or when it is new.
MaybeProblem LayoutFault(QSqlQuery& q, const HistoryDialect& dialect) {
  const QString path = dialect.Where();
  const std::optional<int> version = LayoutVersion(q, dialect);
  if (!version) return Problem(HistoryFault(path, q.lastError()));
  if (*version > HistorySchemaVersion)
    return Problem(LaterVersion(path, QString("the history database is of version %1").arg(*version)));
  for (const Table& table : Tables) {
    const std::optional<QStringList> found = dialect.Columns(q, table.name);
    if (!found) return Problem(HistoryFault(path, q.lastError()));
    // A table not there yet is made.
    if (found->isEmpty()) continue;
    if (auto fault = ColumnFault(*found, table, *version, path)) return fault;
  }
  return {};
}

// An earlier layout's tables in this one's: renamed columns renamed, new
// ones added, every row kept.
MaybeProblem Migrate(QSqlQuery& q, const HistoryDialect& dialect) {
  const QString path = dialect.Where();
  const std::optional<int> version = LayoutVersion(q, dialect);
  if (!version) return Problem(HistoryFault(path, q.lastError()));
  if (*version == HistorySchemaVersion) return {};
  for (const Table& table : Tables) {
    const std::optional<QStringList> found = dialect.Columns(q, table.name);
    if (!found) return Problem(HistoryFault(path, q.lastError()));
    if (found->isEmpty()) continue;
    for (const Column& column : table.columns) {
      const QString was = NameIn(column, *version);
      const QString statement =
          was.isEmpty()           ? QString("ALTER TABLE %1 ADD COLUMN %2").arg(table.name, dialect.Definition(column.definition))
          : was != ColumnName(column) ? QString("ALTER TABLE %1 RENAME COLUMN %2 TO %3").arg(table.name, was, ColumnName(column))
                                      : QString();
      if (!statement.isEmpty() && !q.exec(statement))
        return Problem(HistoryFault(path + ": the history cannot be brought to version " +
                                        QString::number(HistorySchemaVersion),
                                    q.lastError()));
    }
  }
  return {};
}

MaybeProblem CreateAndNumber(QSqlQuery& q, const HistoryDialect& dialect) {
  const QString path = dialect.Where();
  // Again inside the transaction: another process may have made the tables meanwhile.
  if (auto fault = LayoutFault(q, dialect)) return fault;
  if (auto fault = Migrate(q, dialect)) return fault;
  for (const Table& table : Tables)
    if (!q.exec(CreateStatement(table, dialect))) return Problem(HistoryFault(path, q.lastError()));
  if (!q.exec("CREATE INDEX IF NOT EXISTS chips_started ON chips(started)"))
    return Problem(HistoryFault(path, q.lastError()));
  // Written every time: the write that proves the file takes records.
  for (const QString& statement : dialect.StoreVersion(HistorySchemaVersion))
    if (!q.exec(statement)) return Problem(HistoryFault(path + ": the history cannot be written", q.lastError()));
  return {};
}

}  // namespace

MaybeProblem CheckHistorySchema(QSqlDatabase& db, const HistoryDialect& dialect) {
  QSqlQuery q(db);
  // One read transaction: its statements see one moment, not a version
  // from before another writer made the tables and the tables from after.
  if (!ExecWhileBusy(q, "BEGIN")) return Problem(HistoryFault(dialect.Where(), q.lastError()));
  const MaybeProblem fault = LayoutFault(q, dialect);
  RollBack(q);
  return fault;
}

MaybeProblem PrepareHistorySchema(QSqlDatabase& db, const HistoryDialect& dialect) {
  QSqlQuery q(db);
  const QString cannot = dialect.Where() + ": the history cannot be written";
  for (const QString& statement : dialect.BeginExclusive())
    if (!ExecWhileBusy(q, statement)) {
      const Problem problem(HistoryFault(cannot, q.lastError()));
      RollBack(q);
      return problem;
    }
  MaybeProblem fault = CreateAndNumber(q, dialect);
  if (!fault && !q.exec("COMMIT")) fault = Problem(HistoryFault(cannot, q.lastError()));
  if (!fault) return std::nullopt;
  RollBack(q);
  return fault;
}

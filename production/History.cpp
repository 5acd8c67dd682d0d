/*
 * Keeps chip records and their steps in an SQL database, either a file or one reached over a line,
 * and reads them back. Open picks the dialect for the place, opens a Qt connection and has the
 * schema checked and prepared; later calls find that connection by its name. Columns and values
 * both come from ChipRecordFields, so SQL text and bound values stay in step. Write and WriteOnce
 * each wrap Insert in a transaction, so that a chip and its steps are stored together or not at
 * all.
 */
#include "production/History.h"

#include <QDir>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QVariant>
#include <atomic>

#include "production/ChipRecordFields.h"
#include "production/HistoryDialect.h"
#include "production/HistorySchema.h"
#include "production/HistorySql.h"

namespace {

// Every column of chips but the one the database numbers.
QStringList WrittenColumns() {
  QStringList columns;
  for (const ChipRecordField& field : ChipRecordFields())
    if (QString(field.name) != "id") columns << field.name;
  return columns;
}

// Must skip the same field and keep the same order as WrittenColumns, since the values are bound
// by position.
QList<QVariant> WrittenValues(const ChipRecord& r) {
  QList<QVariant> values;
  for (const ChipRecordField& field : ChipRecordFields())
    if (QString(field.name) != "id") values << field.get(r);
  return values;
}

}  // namespace

History::History() {
  // Qt keeps connections in one table by name, and adding one under a name in use replaces the old
  // one; the counter gives every History its own.
  static std::atomic<int> count{0};
  connection = QString("quorven-history-%1").arg(++count);
}

History::~History() {
  // There is nothing to remove when Open was not called or failed before a connection was added.
  if (!QSqlDatabase::contains(connection)) return;
  // The handle is a temporary, gone at the end of the statement: removeDatabase wants no copy of
  // the connection left in use. false keeps Qt from opening it just to close it.
  QSqlDatabase::database(connection, false).close();
  QSqlDatabase::removeDatabase(connection);
}

QString History::DefaultPath() {
  QString data = qEnvironmentVariable("XDG_DATA_HOME");
  if (data.isEmpty()) data = QDir::homePath() + "/.local/share";
  return data + "/quorven/history.db";
}

// The write-ahead log and shared memory files SQLite keeps beside a database; a line database has
// no such files here.
QStringList History::CompanionFiles(const QString& path) {
  if (IsLineDatabaseUrl(path)) return {};
  return {path + "-wal", path + "-shm"};
}

MaybeProblem History::CheckWhere(const QString& where) {
  const auto found = HistoryDialectFor(where);
  if (!found) return found.Fault();
  return std::nullopt;
}

QString History::Where() const { return dialect ? dialect->Where() : QString(); }

MaybeProblem History::Open(const QString& where) {
  unreachable = false;
  const auto found = HistoryDialectFor(where);
  if (!found) return found.Fault();
  // Kept before anything is opened, so that Where can name the place even when the rest of Open
  // fails.
  dialect = *found;
  if (auto problem = dialect->AddDatabase(connection)) return problem;
  QSqlDatabase db = QSqlDatabase::database(connection, false);
  if (!db.open()) {
    // Only a line database counts as unreachable; a file that does not open is a plain fault.
    unreachable = dialect->IsLine();
    return dialect->OpenFault(db);
  }
  // Read alone first, so that a refused file is left exactly as it was. The
  // line database reads each statement as of its own moment, so its layout
  // is looked at under the lock alone; a refusal is rolled back there.
  if (!dialect->IsLine())
    if (auto problem = CheckHistorySchema(db, *dialect)) return problem;
  if (auto problem = dialect->AfterOpen(db)) return problem;
  return PrepareHistorySchema(db, *dialect);
}

MaybeProblem History::Reconnect() {
  // A file has no line to lose, and before Open has chosen a dialect there is nothing to connect
  // to.
  if (!dialect || !dialect->IsLine()) return std::nullopt;
  QSqlDatabase db = QSqlDatabase::database(connection, false);
  // isOpen tells only this end's state; the small query shows whether the server still answers.
  if (db.isOpen() && QSqlQuery(db).exec("SELECT 1")) return std::nullopt;
  db.close();
  unreachable = !db.open();
  if (unreachable) return dialect->OpenFault(db);
  // The reopened connection is a new session, so AfterOpen runs on it as it did in Open. The
  // schema is not looked at again.
  return dialect->AfterOpen(db);
}

// Needs a transaction begun by the caller, who also rolls back: when a step fails, the chip's row
// has already been inserted.
MaybeProblem History::Insert(const ChipRecord& r) {
  QSqlDatabase db = QSqlDatabase::database(connection, false);
  const QStringList columns = WrittenColumns();
  QSqlQuery q(db);
  // The database numbers the record; both dialects tell the number so.
  q.prepare(QString("INSERT INTO chips (%1) VALUES (%2) RETURNING id")
                .arg(columns.join(", "), QStringList(columns.size(), "?").join(',')));
  for (const QVariant& v : WrittenValues(r)) q.addBindValue(v);
  if (!q.exec() || !q.next()) return Problem(HistoryFault("history", q.lastError()));
  const QVariant id = q.value(0);
  // id is copied out first, since finish drops the result. The statement is then no longer active
  // while the steps are written and the transaction ends.
  q.finish();
  for (int i = 0; i < r.steps.size(); ++i) {
    QSqlQuery step(db);
    step.prepare("INSERT INTO steps (chip_id, position, name, result, seconds) VALUES (?,?,?,?,?)");
    // Positions count from 1, and seconds are rounded to milliseconds: 1.23456 becomes 1235 /
    // 1000.0, that is 1.235.
    for (const QVariant& v : {id, QVariant(i + 1), QVariant(r.steps[i].name), QVariant(r.steps[i].result),
                              QVariant(qRound64(r.steps[i].seconds * 1000) / 1000.0)})
      step.addBindValue(v);
    if (!step.exec()) return Problem(HistoryFault("history", step.lastError()));
  }
  return std::nullopt;
}

MaybeProblem History::Write(const ChipRecord& r) {
  QSqlDatabase db = QSqlDatabase::database(connection, false);
  if (!db.isOpen()) return Problem("the history is not open");
  if (!db.transaction()) return Problem(HistoryFault("history", db.lastError()));
  MaybeProblem problem = Insert(r);
  if (!problem && db.commit()) return std::nullopt;
  // The commit's error is taken before rollback, which may set an error of its own.
  if (!problem) problem = Problem(HistoryFault("history", db.lastError()));
  db.rollback();
  return problem;
}

// True when the record was written now, false when an equal one was already there.
Result<bool> History::WriteOnce(const ChipRecord& r) {
  QSqlDatabase db = QSqlDatabase::database(connection, false);
  if (!db.isOpen()) return Problem("the history is not open");
  QSqlQuery q(db);
  // Every failure of a statement on q ends here, so that the exclusive transaction is not left
  // open.
  const auto fail = [&](const QSqlError& error) {
    const Problem problem(HistoryFault("history", error));
    RollBack(q);
    return problem;
  };
  // Exclusive, so that two copies run at once cannot both find the record missing.
  for (const QString& statement : dialect->BeginExclusive())
    if (!ExecWhileBusy(q, statement)) return fail(q.lastError());
  QStringList same;
  // Unlike =, this holds for two nulls as well; with = a record with any unset column would never
  // be found. The id and the steps take no part in the comparison.
  for (const QString& column : WrittenColumns()) same << column + " IS NOT DISTINCT FROM ?";
  q.prepare("SELECT count(*) FROM chips WHERE " + same.join(" AND "));
  for (const QVariant& v : WrittenValues(r)) q.addBindValue(v);
  if (!q.exec() || !q.next()) return fail(q.lastError());
  const bool there = q.value(0).toLongLong() > 0;
  q.finish();
  if (!there)
    if (auto problem = Insert(r)) {
      RollBack(q);
      return *problem;
    }
  // Sent as a statement, as the transaction was begun by statements and not by db.transaction().
  if (!q.exec("COMMIT")) return fail(q.lastError());
  return !there;
}

Result<QList<ChipRecord>> History::Read(const Filter& filter) {
  QList<ChipRecord> records;
  QSqlDatabase db = QSqlDatabase::database(connection, false);
  QStringList columns, conditions;
  for (const ChipRecordField& field : ChipRecordFields()) columns << field.name;
  QList<QVariant> values;
  // Adds a condition and its value together, so that the n-th question mark gets the n-th value.
  // Filters left empty add nothing, and the others must all hold.
  const auto where = [&](const QString& condition, const QVariant& value) {
    conditions << condition;
    values << value;
  };
  if (!filter.since.isEmpty()) where("started >= ?", filter.since);
  if (!filter.device.isEmpty()) where("lower(device) = lower(?)", filter.device);
  // Bound as decimal text, the form the serial field gives.
  if (filter.serial) where("serial = ?", QString::number(qulonglong(*filter.serial)));
  if (!filter.unit.isEmpty()) where("unit = ?", filter.unit);
  if (!filter.runId.isEmpty()) where("run_id = ?", filter.runId);
  // A prefix of a hexadecimal digest, whatever its case: no LIKE wildcard can be in it.
  if (!filter.imageSha256.isEmpty()) where("image_sha256 LIKE ? || '%'", filter.imageSha256.toLower());
  QSqlQuery q(db);
  // Records with the same start come in the order of their ids.
  q.prepare(QString("SELECT %1 FROM chips%2 ORDER BY started, id")
                .arg(columns.join(", "), conditions.isEmpty() ? QString() : " WHERE " + conditions.join(" AND ")));
  for (const QVariant& v : values) q.addBindValue(v);
  if (!q.exec()) return Problem(HistoryFault("history", q.lastError()));
  QSqlQuery s(db);
  s.prepare("SELECT name, result, seconds FROM steps WHERE chip_id = ? ORDER BY position");
  while (q.next()) {
    ChipRecord r;
    int c = 0;
    // The SELECT was built from the same table, so column c belongs to the c-th field.
    for (const ChipRecordField& field : ChipRecordFields()) field.set(r, q.value(c++));
    // Column 0 is the id. The statement is prepared once and run again for each record with a new
    // value.
    s.addBindValue(q.value(0));
    if (s.exec())
      while (s.next()) r.steps.append({s.value(0).toString(), s.value(1).toString(), s.value(2).toDouble()});
    records.append(r);
  }
  return records;
}

QString WithoutPasswords(const QString& text) {
  // The user name is captured and put back, so "user:pw@host" becomes "user:***@host". In
  // "host:5432/db" no @ follows the colon, and the text stays as it is.
  static const QRegularExpression password("(postgres(?:ql)?://[^:/@\\s]*):[^@\\s]*@");
  return QString(text).replace(password, "\\1:***@");
}

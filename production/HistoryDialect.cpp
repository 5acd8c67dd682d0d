/*
 * Supplies what differs between the two databases a history can live in: setting up the Qt SQL
 * connection, keeping the layout number, listing columns and beginning a write transaction.
 * HistoryDialectFor picks the class from the text given, and the object holds nothing but that
 * path or URL. AddDatabase registers a connection under a name without opening it, while AfterOpen
 * needs it open. StoreVersion and BeginExclusive only return statements, which the schema code
 * runs in list order.
 */
#include "production/HistoryDialect.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>

#include "production/History.h"
#include "production/HistorySql.h"

namespace {

class SqliteDialect : public HistoryDialect {
public:
  explicit SqliteDialect(QString path) : path(std::move(path)) {}

  QString Where() const override { return path; }

  MaybeProblem AddDatabase(const QString& connection) const override {
    if (!QSqlDatabase::isDriverAvailable("QSQLITE"))
      return Problem("the history needs Qt's SQLite driver (Debian: libqt6sql6-sqlite)");
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", connection);
    db.setDatabaseName(path);
    // A writer that finds the file busy waits instead of failing.
    db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=10000");
    return std::nullopt;
  }

  Problem OpenFault(const QSqlDatabase& db) const override {
    return Problem(HistoryFault(path + ": the history cannot be opened", db.lastError()));
  }

  MaybeProblem AfterOpen(QSqlDatabase& db) const override {
    QSqlQuery q(db);
    // Only the first writer switches the file to WAL; it stays so.
    if (!ExecWhileBusy(q, "PRAGMA journal_mode")) return Problem(HistoryFault(path, q.lastError()));
    const bool wal = q.next() && q.value(0).toString().compare("wal", Qt::CaseInsensitive) == 0;
    q.finish();
    if (!wal && !ExecWhileBusy(q, "PRAGMA journal_mode=WAL")) return Problem(HistoryFault(path, q.lastError()));
    return std::nullopt;
  }

  std::optional<int> StoredVersion(QSqlQuery& q) const override {
    if (!ExecWhileBusy(q, "PRAGMA user_version") || !q.next()) return std::nullopt;
    const int version = q.value(0).toInt();
    q.finish();
    return version;
  }

  QStringList StoreVersion(int version) const override { return {QString("PRAGMA user_version = %1").arg(version)}; }

  std::optional<QStringList> Columns(QSqlQuery& q, const QString& table) const override {
    QStringList found;
    // A table that does not exist gives no rows rather than an error, hence the empty list; field
    // 1 of each row is the column's name.
    if (!ExecWhileBusy(q, QString("PRAGMA table_info(%1)").arg(table))) return std::nullopt;
    while (q.next()) found << q.value(1).toString();
    q.finish();
    return found;
  }

  // IMMEDIATE takes the write lock at the start. A plain BEGIN would take it at the first write,
  // after the layout was read and could have changed.
  QStringList BeginExclusive() const override { return {"BEGIN IMMEDIATE"}; }
  QString Definition(const QString& definition) const override { return definition; }
  bool IsLine() const override { return false; }

private:
  QString path;
};

class PostgresDialect : public HistoryDialect {
public:
  explicit PostgresDialect(const QUrl& url) : url(url) {}

  QString Where() const override {
    const QString host = url.host().isEmpty() ? QString("localhost") : url.host();
    return url.port() > 0 ? QString("%1:%2").arg(host).arg(url.port()) : host;
  }

  MaybeProblem AddDatabase(const QString& connection) const override {
    if (!QSqlDatabase::isDriverAvailable("QPSQL"))
      return Problem("the line database needs Qt's PostgreSQL driver (Debian: libqt6sql6-psql)");
    QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", connection);
    db.setHostName(url.host());
    if (url.port() > 0) db.setPort(url.port());
    db.setUserName(url.userName());
    // The path begins with its slash: "/line" names the database "line".
    db.setDatabaseName(url.path().mid(1));
    // No password is passed: libpq finds it in PGPASSWORD, PGPASSFILE or ~/.pgpass.
    QStringList options;
    for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) options << key + "=" + value;
    // A server that is gone must not hold every chip of the line for libpq's default of forever.
    if (!QUrlQuery(url).hasQueryItem("connect_timeout")) options << "connect_timeout=10";
    db.setConnectOptions(options.join(';'));
    return std::nullopt;
  }

  Problem OpenFault(const QSqlDatabase& db) const override {
    return Problem(QString("the line database at %1 is not reachable: %2")
                       .arg(Where(), db.lastError().databaseText().simplified()));
  }

  MaybeProblem AfterOpen(QSqlDatabase& db) const override {
    QSqlQuery q(db);
    // Notices ("relation already exists, skipping") are no business of a station's output.
    if (!q.exec("SET client_min_messages = warning")) return Problem(HistoryFault(Where(), q.lastError()));
    return std::nullopt;
  }

  std::optional<int> StoredVersion(QSqlQuery& q) const override {
    // Looks for the table before selecting from it: in PostgreSQL a failed statement aborts the
    // transaction it is in, and the schema code calls this inside one.
    const std::optional<QStringList> kept = Columns(q, "history_version");
    if (!kept) return std::nullopt;
    if (kept->isEmpty()) return 0;
    if (!q.exec("SELECT max(version) FROM history_version") || !q.next()) return std::nullopt;
    // max() over an empty table is NULL, which toInt() turns into 0, the same answer as for no
    // table.
    const int version = q.value(0).toInt();
    q.finish();
    return version;
  }

  // Run in this order inside the caller's transaction, these leave exactly one row, whatever was
  // there before.
  QStringList StoreVersion(int version) const override {
    return {"CREATE TABLE IF NOT EXISTS history_version (version INTEGER NOT NULL)", "DELETE FROM history_version",
            QString("INSERT INTO history_version (version) VALUES (%1)").arg(version)};
  }

  std::optional<QStringList> Columns(QSqlQuery& q, const QString& table) const override {
    q.prepare("SELECT column_name FROM information_schema.columns WHERE table_schema = current_schema()"
              " AND table_name = ? ORDER BY ordinal_position");
    q.addBindValue(table);
    if (!q.exec()) return std::nullopt;
    QStringList found;
    while (q.next()) found << q.value(0).toString();
    q.finish();
    return found;
  }

  // BEGIN alone locks nothing in PostgreSQL, and an advisory lock holds back only those who ask
  // for the same key, so whoever changes the layout must begin this way.
  QStringList BeginExclusive() const override {
    // Held to the transaction's end: the stations that start at once make the tables once.
    return {"BEGIN", "SELECT pg_advisory_xact_lock(5174011)"};
  }

  // Plain text replacement, so a definition must be spelled as these patterns are: "id INTEGER
  // PRIMARY KEY" becomes "id BIGSERIAL PRIMARY KEY", and chip_id becomes BIGINT to match the key
  // it refers to. REAL has 8 bytes in SQLite but 4 in PostgreSQL, hence DOUBLE PRECISION.
  QString Definition(const QString& definition) const override {
    return QString(definition)
        .replace("INTEGER PRIMARY KEY", "BIGSERIAL PRIMARY KEY")
        .replace(" REAL", " DOUBLE PRECISION")
        .replace("chip_id INTEGER", "chip_id BIGINT");
  }

  bool IsLine() const override { return true; }

private:
  QUrl url;
};

}  // namespace

bool IsLineDatabaseUrl(const QString& where) {
  return where.startsWith("postgresql://") || where.startsWith("postgres://");
}

Result<std::shared_ptr<const HistoryDialect>> HistoryDialectFor(const QString& where) {
  if (!IsLineDatabaseUrl(where)) return std::shared_ptr<const HistoryDialect>(std::make_shared<SqliteDialect>(where));
  const QUrl url(where, QUrl::StrictMode);
  // A path shorter than two characters is empty or a lone "/" and names no database; "/line/a" has
  // a slash too many.
  if (!url.isValid() || url.path().size() < 2 || url.path().mid(1).contains('/'))
    return Problem(QString("--history %1: a line database is named postgresql://USER@HOST:PORT/DBNAME").arg(where));
  if (!url.password().isEmpty())
    return Problem("--history: the password of the line database does not go on the command line, where every"
                   " log would keep it; put it in ~/.pgpass (or the file PGPASSFILE names) or PGPASSWORD");
  return std::shared_ptr<const HistoryDialect>(std::make_shared<PostgresDialect>(url));
}

#pragma once
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "app/Problem.h"

// Where the two databases a history can live in speak differently: an
// SQLite file on this computer, or the PostgreSQL database a line of
// stations shares. Everything else of the history is the same SQL on both.
class HistoryDialect {
public:
  virtual ~HistoryDialect() = default;

  // The history as its messages name it: the file, or the server and database (never a password).
  virtual QString Where() const = 0;
  virtual MaybeProblem AddDatabase(const QString& connection) const = 0;
  // Why the database could not be opened, in the user's words.
  virtual Problem OpenFault(const QSqlDatabase& db) const = 0;
  // What the connection needs before the schema is looked at.
  virtual MaybeProblem AfterOpen(QSqlDatabase& db) const = 0;

  // The layout number stored in the database, 0 when none is; nothing when it cannot be read.
  virtual std::optional<int> StoredVersion(QSqlQuery& q) const = 0;
  virtual QStringList StoreVersion(int version) const = 0;
  // The table's columns; empty when it is not there yet; nothing when they cannot be read.
  virtual std::optional<QStringList> Columns(QSqlQuery& q, const QString& table) const = 0;
  // Begins a transaction in which no other writer changes the layout or the rows it looked at.
  virtual QStringList BeginExclusive() const = 0;
  // A column's definition in this dialect's types.
  virtual QString Definition(const QString& definition) const = 0;
  // The line database has no file of its own beside it.
  virtual bool IsLine() const = 0;
};

// The dialect of the history at where (see IsLineDatabaseUrl); the reason
// when where names the line database in a way it cannot be reached by.
Result<std::shared_ptr<const HistoryDialect>> HistoryDialectFor(const QString& where);

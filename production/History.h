#pragma once
#include <QList>
#include <QStringList>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "app/Problem.h"
#include "production/ChipRecord.h"

class HistoryDialect;

// The station database: one row of chips per chip and its steps beside it,
// written in one transaction when the chip ends. Through Qt SQL, in an
// SQLite file that several processes of one computer write at once (WAL
// mode and a busy timeout), or in the PostgreSQL database that the
// stations of a line share, with the same tables and columns.
class History {
public:
  History();
  ~History();
  History(const History&) = delete;
  History& operator=(const History&) = delete;

  // Opens where (an SQLite file, created with its folder, or a line
  // database URL, see IsLineDatabaseUrl) and makes or brings up its tables.
  MaybeProblem Open(const QString& where);
  // The last Open or Reconnect found no line database to talk to (rather than one it may not write).
  bool Unreachable() const { return unreachable; }
  // The line database's connection asked whether it still answers, and
  // opened again when it does not (a server restarted ends it, and Qt SQL
  // does not open it again by itself); why it cannot be, as Open says it.
  // An SQLite file has no connection to lose.
  MaybeProblem Reconnect();
  // The file, or the line database's server, as messages name it.
  QString Where() const;
  MaybeProblem Write(const ChipRecord& record);
  // Writes the record unless one with every field the same is there
  // already; whether it wrote it.
  Result<bool> WriteOnce(const ChipRecord& record);

  // Each one given narrows the records read.
  struct Filter {
    // Records started on or after this day (YYYY-MM-DD) or moment.
    QString since;
    QString device;
    std::optional<uint64_t> serial = {};
    QString unit = {};
    QString runId = {};
    // The start of the image's SHA-256 in hexadecimal, any case.
    QString imageSha256 = {};
  };
  // Oldest first.
  Result<QList<ChipRecord>> Read(const Filter& filter);

  // The Qt SQL connection, for what else the line database keeps (serial pools).
  const QString& Connection() const { return connection; }

  // $XDG_DATA_HOME/quorven/history.db, or under ~/.local/share.
  static QString DefaultPath();
  // The files SQLite keeps beside the database in WAL mode: path-wal, path-shm.
  static QStringList CompanionFiles(const QString& path);
  // Why where cannot name a history, found without opening it.
  static MaybeProblem CheckWhere(const QString& where);

private:
  MaybeProblem Insert(const ChipRecord& record);

  QString connection;
  std::shared_ptr<const HistoryDialect> dialect;
  bool unreachable = false;
};

// postgresql://USER@HOST:PORT/DBNAME (or postgres://...) names the line
// database, its password left to libpq (PGPASSWORD, PGPASSFILE, ~/.pgpass);
// anything else is an SQLite file.
bool IsLineDatabaseUrl(const QString& where);
// text with the password of every line database URL in it replaced by ***.
QString WithoutPasswords(const QString& text);

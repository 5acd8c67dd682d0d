#pragma once
#include <QList>
#include <QStringList>
#include <QString>
#include <cstdint>
#include <optional>

#include "production/ChipRecord.h"

// The station database: SQLite through Qt SQL, one row of chips per chip
// and its steps beside it, written in one transaction when the chip ends.
// Several processes write one file at once: WAL mode and a busy timeout.
class History {
public:
  History();
  ~History();
  History(const History&) = delete;
  History& operator=(const History&) = delete;

  // Opens (and creates, with its folder) the database; empty when it is
  // open, else why not.
  QString Open(const QString& path);
  // Empty when the record was written, else why not.
  QString Write(const ChipRecord& record);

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
  // Oldest first; the reason in error when they cannot be read.
  QList<ChipRecord> Read(const Filter& filter, QString* error);

  // $XDG_DATA_HOME/quorven/history.db, or under ~/.local/share.
  static QString DefaultPath();
  // The files SQLite keeps beside the database in WAL mode: path-wal, path-shm.
  static QStringList CompanionFiles(const QString& path);

private:
  QString connection;
};

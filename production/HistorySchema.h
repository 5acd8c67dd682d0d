#pragma once
#include <QSqlDatabase>
#include <QString>

#include "app/Problem.h"

class HistoryDialect;

// The layout of the station database this build writes. Its number is kept
// in the database (SQLite's user_version in the file's header, the table
// history_version in the line database): a later build that adds
// or changes a column writes a higher one, and an older build then refuses
// the file instead of writing records that leave its columns out. The
// layout before the number was kept is version 1: its databases carry 0.
// A database of an earlier layout is brought to this one in place.
constexpr int HistorySchemaVersion = 2;

// Why the database is not one this build may write (a later version, a
// column it does not know or lacks), found by reading alone, so that a
// refused file is left exactly as it was; nothing when it may be written.
MaybeProblem CheckHistorySchema(QSqlDatabase& db, const HistoryDialect& dialect);

// Makes a new database's tables, or brings an earlier layout's to this one
// (its rows kept, the fields they did not hold NULL), in one write
// transaction that also proves the file can be written, then stores the
// version. Nothing when the database may be written, else why not, naming
// where it is and the versions.
MaybeProblem PrepareHistorySchema(QSqlDatabase& db, const HistoryDialect& dialect);

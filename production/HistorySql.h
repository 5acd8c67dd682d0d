#pragma once
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

// what, then the database's reason.
QString HistoryFault(const QString& what, const QSqlError& error);

// SQLite answers "busy" at once, whatever the busy timeout, to a writer that
// opens the file while another one is switching it to WAL or making its
// tables; such a statement is simply tried again.
bool ExecWhileBusy(QSqlQuery& q, const QString& statement);

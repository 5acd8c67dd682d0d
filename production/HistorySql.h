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

// Ends the transaction q began without its changes. A connection the server
// cut has no transaction left, and Qt SQL would warn on standard error of a
// statement sent on it.
void RollBack(QSqlQuery& q);

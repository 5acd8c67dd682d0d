/*
 * Words database errors, repeats statements SQLite calls busy, and rolls transactions back.
 */
#include "production/HistorySql.h"

#include <QDeadlineTimer>
#include <QSqlDriver>
#include <QThread>

QString HistoryFault(const QString& what, const QSqlError& error) { return what + ": " + error.text(); }

bool ExecWhileBusy(QSqlQuery& q, const QString& statement) {
  QDeadlineTimer deadline(10000);
  for (;;) {
    if (q.exec(statement)) return true;
    // 5 is SQLITE_BUSY; another failure is returned at once, its error still in q.
    if (q.lastError().nativeErrorCode() != "5" || deadline.hasExpired()) return false;
    QThread::msleep(10);
  }
}

void RollBack(QSqlQuery& q) {
  if (q.driver() && q.driver()->isOpen()) q.exec("ROLLBACK");
}

#pragma once
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A PostgreSQL server of the test's own, started from Debian's binaries in
// a scratch folder on a free local port, its socket in that folder, and
// stopped when the object goes (a failed test included). The server refuses
// to run as root, so under root it runs as the postgres account. The
// programs under test log in as the role quorven with a password, which
// they find where libpq looks: the .pgpass file PGPASSFILE names.
class LineServer {
public:
  LineServer() = default;
  ~LineServer();
  LineServer(const LineServer&) = delete;
  LineServer& operator=(const LineServer&) = delete;

  // Makes the cluster, its role and database line, and starts it; empty when it runs, else why not.
  QString Start();
  // pg_ctl stop -m fast; whether it stopped.
  bool Stop();
  // pg_ctl stop -m immediate: the server's processes end at once, as in a
  // crash, its clients' connections cut mid-transaction; whether it stopped.
  bool Kill();
  // Starts the stopped server again on the same port; empty when it runs.
  QString Restart();
  // Makes another database of the role quorven; empty when it is there.
  QString CreateDatabase(const QString& name);

  QString Url(const QString& database = "line") const;
  int Port() const { return port; }
  // The environment a program that connects needs: PGPASSFILE.
  QProcessEnvironment Environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;
  // SQL run as the superuser on the database, its rows in output (one a
  // line, columns split by |); empty when it ran, else why not.
  QString Sql(const QString& database, const QString& statement, QString* output = nullptr) const;

private:
  // The command as the account that owns the cluster.
  QString Run(QStringList command, QString* output = nullptr) const;
  QString PgCtl(const QStringList& arguments) const;
  QString ServerOptions() const;
  bool StopWith(const QString& mode);

  QTemporaryDir scratch;
  QString bin;
  int port = 0;
  bool running = false;
};

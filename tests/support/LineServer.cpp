/*
 * Runs a private PostgreSQL server for tests inside a scratch folder. Start creates the cluster,
 * finds a port, adds the quorven role and the line database and writes a password file; Url and
 * Environment then give a client what it needs to connect. The server's tools all go through Run,
 * and methods that return a QString return a fault text, empty on success. The running flag
 * decides what Stop, Kill, Restart and the destructor do.
 */
#include "tests/support/LineServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <unistd.h>

namespace {

constexpr const char* Password = "line-secret";

// Debian keeps each major version's programs apart; the newest is taken.
QString ServerBinaries() {
  QStringList versions = QDir("/usr/lib/postgresql").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  // Compared as numbers, since as text 9 would come after 15.
  std::sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
  for (auto it = versions.crbegin(); it != versions.crend(); ++it)
    if (QFile::exists("/usr/lib/postgresql/" + *it + "/bin/initdb")) return "/usr/lib/postgresql/" + *it + "/bin";
  return {};
}

}  // namespace

LineServer::~LineServer() {
  // The destructor's body runs before the members are destroyed, so the server is down before its
  // scratch folder goes.
  if (running) Stop();
}

QString LineServer::Run(QStringList command, QString* output) const {
  // PostgreSQL's server programs refuse to run as root.
  if (getuid() == 0) command = QStringList{"runuser", "-u", "postgres", "--"} + command;
  QProcess p;
  p.setWorkingDirectory(scratch.path());
  p.start(command.takeFirst(), command);
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    return command.join(' ') + " did not end";
  }
  const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
  if (output) *output = out;
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return QString("%1 failed (%2): %3%4").arg(command.join(' ')).arg(p.exitCode()).arg(out, QString::fromLocal8Bit(p.readAllStandardError()));
  return {};
}

QString LineServer::PgCtl(const QStringList& arguments) const {
  return Run(QStringList{bin + "/pg_ctl", "-D", scratch.filePath("data"), "-l", scratch.filePath("server.log"), "-w",
                         "-t", "60"} + arguments);
}

QString LineServer::Start() {
  bin = ServerBinaries();
  if (bin.isEmpty()) return "no PostgreSQL server under /usr/lib/postgresql (Debian: postgresql)";
  if (!scratch.isValid()) return "no scratch folder";
  QFile pw(scratch.filePath("superuser-password"));
  if (!pw.open(QIODevice::WriteOnly) || pw.write(Password) < 0) return "the password file cannot be written";
  pw.close();
  // Comes after the password file is written, so that initdb, run as postgres, can read it. The
  // pgpass file is written later and stays with the account running the tests.
  if (getuid() == 0 && QProcess::execute("chown", {"-R", "postgres:", scratch.path()}) != 0)
    return "the scratch folder cannot be given to the postgres account";
  if (const QString fault = Run({bin + "/initdb", "-D", scratch.filePath("data"), "-U", "postgres", "--auth-local=trust",
                                 "--auth-host=scram-sha-256", "--pwfile=" + pw.fileName(), "--no-sync", "-E", "UTF8"});
      !fault.isEmpty())
    return fault;
  // A port that another program holds makes the server give up at once: the next one is tried.
  const int first = 20000 + int(QCoreApplication::applicationPid() % 20000);
  QString fault;
  // Process 45123 tries ports 25123 to 25142; starting from the process id keeps tests running
  // side by side mostly apart.
  for (int candidate = first; candidate < first + 20; ++candidate) {
    port = candidate;
    fault = PgCtl({"-o", ServerOptions(), "start"});
    if (fault.isEmpty()) break;
  }
  if (!fault.isEmpty()) return fault;
  // Set before the statements below, so that the destructor stops the server even if one of them
  // fails.
  running = true;
  if (const QString f = Sql("postgres", QString("CREATE ROLE quorven LOGIN PASSWORD '%1'").arg(Password)); !f.isEmpty())
    return f;
  // The role must exist by now, as it becomes the database's owner.
  if (const QString f = CreateDatabase("line"); !f.isEmpty()) return f;
  QFile pass(scratch.filePath("pgpass"));
  if (!pass.open(QIODevice::WriteOnly) || pass.write(QString("127.0.0.1:%1:*:quorven:%2\n").arg(port).arg(Password).toUtf8()) < 0)
    return "the .pgpass file cannot be written";
  pass.close();
  // libpq ignores a password file that others may read.
  pass.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  return {};
}

QString LineServer::ServerOptions() const {
  // Durability is no business of a test's server: without it, every commit is quick.
  return QString("-p %1 -c listen_addresses=127.0.0.1 -c unix_socket_directories=%2 -c fsync=off"
                 " -c synchronous_commit=off -c full_page_writes=off")
      .arg(port)
      .arg(scratch.path());
}

QString LineServer::Sql(const QString& database, const QString& statement, QString* output) const {
  // The host is the socket's folder; -t and -A reduce the output to bare values.
  const QString fault = Run({bin + "/psql", "-X", "-q", "-t", "-A", "-v", "ON_ERROR_STOP=1", "-h", scratch.path(), "-p",
                             QString::number(port), "-U", "postgres", "-d", database, "-c", statement},
                            output);
  if (output) *output = output->trimmed();
  return fault;
}

QString LineServer::CreateDatabase(const QString& name) {
  // The name goes in unquoted, so the server folds capitals to lower case: keep it a plain
  // lower-case identifier.
  return Sql("postgres", QString("CREATE DATABASE %1 OWNER quorven").arg(name));
}

bool LineServer::StopWith(const QString& mode) {
  if (!running) return true;
  // If pg_ctl fails, the flag stays true and a later call tries again.
  running = !PgCtl({"stop", "-m", mode}).isEmpty();
  return !running;
}

bool LineServer::Stop() { return StopWith("fast"); }

// An immediate stop skips the orderly shutdown, so the next start goes through crash recovery, as
// after a real crash.
bool LineServer::Kill() { return StopWith("immediate"); }

QString LineServer::Restart() {
  if (running) return {};
  // Port and data folder are those of Start, so earlier URLs and the password file stay valid.
  const QString fault = PgCtl({"-o", ServerOptions(), "start"});
  running = fault.isEmpty();
  return fault;
}

QString LineServer::Url(const QString& database) const {
  // Carries no password; libpq finds it through PGPASSFILE, which Environment sets.
  return QString("postgresql://quorven@127.0.0.1:%1/%2").arg(port).arg(database);
}

QProcessEnvironment LineServer::Environment(QProcessEnvironment base) const {
  base.insert("PGPASSFILE", scratch.filePath("pgpass"));
  return base;
}

#include "production/AdminPassword.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>

#include "production/Pbkdf2.h"

namespace {

constexpr char Scheme[] = "pbkdf2-sha256";
// Slow enough to make guessing from a stolen file costly, quick enough for one check at a window.
constexpr int Iterations = 200000;
// A line asking for more would keep the window waiting for minutes.
constexpr int MaxIterations = 10000000;
constexpr int SaltBytes = 16;
constexpr int KeyBytes = 32;

QByteArray Key(const QString& password, const QByteArray& salt, int iterations) {
  return Pbkdf2Sha256(password.toUtf8(), salt, iterations, KeyBytes);
}

// Compares every byte whatever the first difference, so that the time taken tells nothing.
bool SameBytes(const QByteArray& a, const QByteArray& b) {
  if (a.size() != b.size()) return false;
  unsigned char differ = 0;
  for (qsizetype k = 0; k < a.size(); ++k) differ |= static_cast<unsigned char>(a[k] ^ b[k]);
  return differ == 0;
}

}  // namespace

QString AdminPasswordPath() {
  const QString given = qEnvironmentVariable("QUORVEN_ADMIN_PASSWORD_FILE");
  return given.isEmpty() ? QStringLiteral("/etc/quorven/admin-password") : given;
}

QByteArray AdminPasswordLine(const QString& password) {
  QByteArray salt(SaltBytes, Qt::Uninitialized);
  QRandomGenerator::system()->generate(salt.begin(), salt.end());
  return QByteArray(Scheme) + ':' + QByteArray::number(Iterations) + ':' + salt.toHex() + ':' +
         Key(password, salt, Iterations).toHex() + '\n';
}

Result<bool> AdminPasswordMatches(const QString& path, const QString& password) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return Problem::InFile(path, "no administrator password: " + file.errorString());
  const QList<QByteArray> fields = file.readLine(4096).trimmed().split(':');
  bool counted = false;
  const int iterations = fields.value(1).toInt(&counted);
  const QByteArray salt = QByteArray::fromHex(fields.value(2));
  const QByteArray key = QByteArray::fromHex(fields.value(3));
  if (fields.size() != 4 || fields[0] != Scheme || !counted || iterations < 1 || iterations > MaxIterations || salt.isEmpty() ||
      key.size() != KeyBytes)
    return Problem::InFile(path, QString("not an administrator password line (%1:ITERATIONS:SALT:KEY)").arg(Scheme));
  return SameBytes(Key(password, salt, iterations), key);
}

/*
 * Hashes the bytes in one call, giving 64 hexadecimal characters.
 */
#include "production/Sha256.h"

#include <QCryptographicHash>

QString Sha256Text(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

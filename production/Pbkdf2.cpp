#include "production/Pbkdf2.h"

#include <QMessageAuthenticationCode>

QByteArray Pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int keyBytes) {
  QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
  QByteArray key;
  for (quint32 block = 1; key.size() < keyBytes; ++block) {
    const char index[4] = {char(block >> 24), char(block >> 16), char(block >> 8), char(block)};
    mac.reset();
    mac.addData(salt);
    mac.addData(index, 4);
    QByteArray u = mac.result();
    QByteArray t = u;
    // Through plain pointers: the byte operators would check for a shared
    // copy on each of the hundreds of thousands of rounds.
    char* sum = t.data();
    for (int i = 1; i < iterations; ++i) {
      mac.reset();
      mac.addData(u);
      u = mac.result();
      const char* round = u.constData();
      for (qsizetype k = 0; k < t.size(); ++k) sum[k] = char(sum[k] ^ round[k]);
    }
    key += t;
  }
  return key.left(keyBytes);
}

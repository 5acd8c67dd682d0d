#include "production/IsoTime.h"

QString IsoTimeText(const QDateTime& when) {
  // Qt writes "Z" for UTC itself; the text always names its offset.
  const int offset = when.offsetFromUtc();
  const QString zone = QString("%1%2:%3")
                           .arg(offset < 0 ? '-' : '+')
                           .arg(qAbs(offset) / 3600, 2, 10, QChar('0'))
                           .arg(qAbs(offset) % 3600 / 60, 2, 10, QChar('0'));
  return when.toString("yyyy-MM-ddTHH:mm:ss.zzz") + zone;
}

#include "cli/IsoTime.h"

QString IsoTimeText(const QDateTime& when) {
  const QDateTime local = when.toLocalTime();
  // Qt writes "Z" for UTC itself; the record always names its offset.
  const int offset = local.offsetFromUtc();
  const int minutes = qAbs(offset) / 60;
  return local.toString("yyyy-MM-ddTHH:mm:ss.zzz") + (offset < 0 ? '-' : '+') +
         QString("%1:%2").arg(minutes / 60, 2, 10, QChar('0')).arg(minutes % 60, 2, 10, QChar('0'));
}

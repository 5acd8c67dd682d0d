#pragma once
// S-records made by the tests themselves, apart from the program's writer, so
// that reader and writer cannot agree on a fault: the byte count and the
// checksum are worked out here from the type, the address and the data.
#include <QByteArray>
#include <QList>
#include <cstdint>

inline QByteArray SRec(int type, qint64 address, const QByteArray& data = {}) {
  static const int addressBytes[10] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};
  const int width = addressBytes[type];
  QByteArray bytes;
  bytes += char(width + data.size() + 1);
  for (int k = width - 1; k >= 0; --k) bytes += char(address >> (8 * k));
  bytes += data;
  uint8_t sum = 0;
  for (const char b : bytes) sum += uint8_t(b);
  bytes += char(0xFF - sum);
  return "S" + QByteArray::number(type) + bytes.toHex().toUpper();
}

inline QByteArray SFile(const QList<QByteArray>& lines, const QByteArray& lineEnd = "\r\n") {
  return lines.join(lineEnd) + lineEnd;
}

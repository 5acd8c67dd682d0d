#pragma once
#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <cstdint>

#include "app/DeviceInfo.h"
#include "tests/support/SimUnit.h"

// The chips, steps and file readers that the command-line tests have in common.

inline const DeviceInfo Code1{"AT89C52", "", "", 1, 2048, 0, 0, 0};
inline const DeviceInfo Chip64K{"27C512", "", "", 1, 65536, 0, 0, 0};
// Program, then Verify.
inline const QList<int> ProgramVerify{3, 4};
// Where the serial-number tests put the number on a Code1 chip.
inline constexpr int SerialAddress = 0x7F0;

// Empty when the file cannot be read.
inline QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "(none)" when the file cannot be read, so that a missing file reads as such in a failed comparison.
inline QByteArray FileText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

inline QJsonObject ReadJson(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

// The serial number the unit's chip holds at SerialAddress, low byte first; 0 when the chip ends before it.
inline uint64_t SerialIn(const SimUnit& unit, int width = 2) {
  const QByteArray bytes = unit.ChipImage().mid(SerialAddress, width);
  uint64_t value = 0;
  for (int i = int(bytes.size()) - 1; i >= 0; --i) value = (value << 8) | uchar(bytes[i]);
  return bytes.size() == width ? value : 0;
}

/*
 * Turns the text of a serial option into a checked field, places numbers in Buffer, steps to the
 * next one and keeps that in a file. Checks and writing are separate: WriteSerial tests nothing,
 * so SerialRangeFault and SerialValueFault have to pass first, the latter again for each new
 * number.
 */
#include "cli/SerialNumber.h"

#include <QFile>
#include <QStringList>

#include "app/TextItems.h"
#include "buffer/Buffer.h"
#include "cli/NumberText.h"

using namespace modFunc;

std::optional<SerialField> ParseSerialField(const QString& text, QString* error) {
  const QStringList parts = text.split(':');
  const auto fail = [&](const QString& why) {
    *error = why;
    return std::nullopt;
  };
  if (parts.size() < 2 || parts.size() > 4)
    return fail("expected ADDR:WIDTH[:START[:STEP]], e.g. 7FF0:4 or 7FF0:4:1000:1");
  SerialField field;
  const auto address = HexTextValue(parts[0]);
  // The bound is tested on the unsigned value, before the cast could turn a huge address into a
  // small or negative one.
  if (!address || *address >= uint64_t(BufferSize)) return fail("ADDR must be a hexadecimal address inside the buffer");
  field.address = int32_t(*address);
  const auto width = DecimalValue(parts[1]);
  if (!width || *width < 1 || *width > 8) return fail("WIDTH must be a decimal number of bytes from 1 to 8");
  field.width = int(*width);
  if (parts.size() > 2) {
    const auto start = DecimalOrHexValue(parts[2]);
    if (!start) return fail("START must be a decimal number or a hexadecimal one after 0x");
    field.start = *start;
  }
  if (parts.size() > 3) {
    const auto step = DecimalOrHexValue(parts[3]);
    if (!step || *step == 0) return fail("STEP must be a decimal number (or 0x-hexadecimal) of at least 1");
    field.step = *step;
  }
  // START is held against WIDTH here: 7FF0:1:256 is refused, as one byte ends at 255.
  if (const QString fault = SerialValueFault(field, field.start); !fault.isEmpty()) return fail(fault);
  return field;
}

QString SerialRangeFault(const SerialField& field, int32_t chipSize) {
  // The sum is taken in 64 bits so that it cannot overflow. Address 7FFEH with width 4 ends at
  // 8002H, past a chip of 8000H bytes.
  if (int64_t(field.address) + field.width <= chipSize) return {};
  return QString("the serial number's %1 bytes from address %2H do not lie inside the chip's range 0H to %3H")
      .arg(field.width)
      .arg(QString::number(field.address, 16).toUpper())
      .arg(QString::number(qMax(chipSize - 1, 0), 16).toUpper());
}

QString SerialValueFault(const SerialField& field, uint64_t value) {
  // Width 8 must be answered first, since shifting a 64-bit one by 64 is undefined. Width 2
  // accepts values below 65536.
  if (field.width >= 8 || value < (uint64_t(1) << (8 * field.width))) return {};
  return QString("the serial number %1 does not fit in %2 byte%3").arg(value).arg(field.width).arg(field.width > 1 ? "s" : "");
}

void WriteSerial(const SerialField& field, uint64_t value) {
  for (int i = 0; i < field.width; ++i) {
    // Byte i of the value, counted from the least significant, goes to this offset. 1234H in two
    // bytes is stored as 34 12, or as 12 34 when big-endian, where byte 0 goes to offset 1.
    const int place = field.bigEndian ? field.width - 1 - i : i;
    Buffer[field.address + place] = uint8_t(value >> (8 * i));
  }
}

std::optional<uint64_t> NextSerial(const SerialField& field, uint64_t value) {
  // Compared by subtraction, because value + step would already have wrapped. The field's width
  // plays no part: 255 gives 256 even for one byte.
  if (value > UINT64_MAX - field.step) return std::nullopt;
  return value + field.step;
}

std::optional<uint64_t> ReadSerialFile(const QString& path, QString* error) {
  // Nothing is returned here with error untouched, which is how the caller tells a missing file
  // from an unreadable one.
  if (!QFile::exists(path)) return std::nullopt;
  try {
    // Trimming drops the line end that StoreSerialFile writes.
    const QString text = QString::fromLatin1(ReadWholeFile(path)).trimmed();
    const auto value = DecimalOrHexValue(text);
    if (!value) *error = QString("%1: the serial file holds \"%2\", not the next serial number").arg(path, text.left(40));
    return value;
  } catch (const FileError& e) {
    *error = e.path + ": " + e.problem;
    return std::nullopt;
  }
}

QString StoreSerialFile(const QString& path, uint64_t next) {
  try {
    ReplaceFile(path, QByteArray::number(qulonglong(next)) + '\n');
    return {};
  } catch (const FileError& e) {
    return e.path + ": " + e.problem;
  }
}

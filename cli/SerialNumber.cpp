#include "cli/SerialNumber.h"

#include <QFile>
#include <QStringList>

#include "app/TextItems.h"
#include "buffer/Buffer.h"
#include "cli/NumberText.h"

using namespace modFunc;

std::optional<SerialSpec> ParseSerialSpec(const QString& text, QString* error) {
  const QStringList parts = text.split(':');
  const auto fail = [&](const QString& why) {
    *error = QString("--serial %1: %2").arg(text, why);
    return std::nullopt;
  };
  if (parts.size() < 2 || parts.size() > 4)
    return fail("expected ADDR:WIDTH[:START[:STEP]], e.g. 7FF0:4 or 7FF0:4:1000:1");
  SerialSpec spec;
  const auto address = HexTextValue(parts[0]);
  if (!address || *address >= uint64_t(BufferSize)) return fail("ADDR must be a hexadecimal address inside the buffer");
  spec.address = int32_t(*address);
  const auto width = DecimalValue(parts[1]);
  if (!width || *width < 1 || *width > 8) return fail("WIDTH must be a decimal number of bytes from 1 to 8");
  spec.width = int(*width);
  if (parts.size() > 2) {
    const auto start = DecimalOrHexValue(parts[2]);
    if (!start) return fail("START must be a decimal number or a hexadecimal one after 0x");
    spec.start = *start;
  }
  if (parts.size() > 3) {
    const auto step = DecimalOrHexValue(parts[3]);
    if (!step || *step == 0) return fail("STEP must be a decimal number (or 0x-hexadecimal) of at least 1");
    spec.step = *step;
  }
  if (const QString fault = SerialValueFault(spec, spec.start); !fault.isEmpty()) return fail(fault);
  return spec;
}

QString SerialRangeFault(const SerialSpec& spec, int32_t chipSize) {
  if (int64_t(spec.address) + spec.width <= chipSize) return {};
  return QString("the serial number's %1 bytes from address %2H do not lie inside the chip's range 0H to %3H")
      .arg(spec.width)
      .arg(QString::number(spec.address, 16).toUpper())
      .arg(QString::number(qMax(chipSize - 1, 0), 16).toUpper());
}

QString SerialValueFault(const SerialSpec& spec, uint64_t value) {
  if (spec.width >= 8 || value < (uint64_t(1) << (8 * spec.width))) return {};
  return QString("the serial number %1 does not fit in %2 byte%3").arg(value).arg(spec.width).arg(spec.width > 1 ? "s" : "");
}

void WriteSerial(const SerialSpec& spec, uint64_t value) {
  for (int i = 0; i < spec.width; ++i) {
    const int place = spec.bigEndian ? spec.width - 1 - i : i;
    Buffer[spec.address + place] = uint8_t(value >> (8 * i));
  }
}

std::optional<uint64_t> NextSerial(const SerialSpec& spec, uint64_t value) {
  if (value > UINT64_MAX - spec.step) return std::nullopt;
  return value + spec.step;
}

std::optional<uint64_t> ReadSerialFile(const QString& path, QString* error) {
  if (!QFile::exists(path)) return std::nullopt;
  try {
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

/*
 * Turns a serial number into the fixed-width bytes of its field, and ties each encoding to its
 * name and widest field through one table. EncodedSerial picks the conversion, which returns
 * nothing when the value needs more room, so that a number is refused rather than cut short.
 */
#include "production/SerialEncoding.h"

namespace {

struct EncodingRow {
  SerialEncoding encoding;
  const char* name;
  int maxWidth;
};

// The widths follow from the largest 64-bit value, 18446744073709551615: 8 bytes, 20 decimal
// digits or 16 hexadecimal ones. Bcd packs two digits a byte, hence 10.
constexpr EncodingRow Rows[] = {
    {SerialEncoding::BinLe, "bin-le", 8},     {SerialEncoding::BinBe, "bin-be", 8},
    {SerialEncoding::Bcd, "bcd", 10},         {SerialEncoding::AsciiDec, "ascii-dec", 20},
    {SerialEncoding::AsciiHex, "ascii-hex", 16},
};

const EncodingRow& RowOf(SerialEncoding encoding) {
  for (const EncodingRow& row : Rows)
    if (row.encoding == encoding) return row;
  return Rows[0];
}

// value's digits in base, padded with zeros to count; nothing when it has more.
std::optional<QByteArray> Digits(uint64_t value, int base, int count) {
  const QByteArray digits = QByteArray::number(qulonglong(value), base).toUpper();
  if (digits.size() > count) return std::nullopt;
  return QByteArray(count - digits.size(), '0') + digits;
}

std::optional<QByteArray> Binary(uint64_t value, int width, bool bigEndian) {
  // Shifting a 64-bit value by 64 bits is undefined, so width is tested first; from 8 bytes on
  // every value fits. In 2 bytes, 65536 leaves 1 after the shift and is refused.
  if (width < 8 && value >> (8 * width) != 0) return std::nullopt;
  QByteArray bytes(width, '\0');
  // 1234H in two bytes becomes 34 12, or 12 34 with bigEndian.
  for (int i = 0; i < width; ++i) bytes[bigEndian ? width - 1 - i : i] = char(i < 8 ? uint8_t(value >> (8 * i)) : 0);
  return bytes;
}

std::optional<QByteArray> PackedDecimal(uint64_t value, int width) {
  const auto digits = Digits(value, 10, 2 * width);
  if (!digits) return std::nullopt;
  QByteArray bytes(width, '\0');
  // For 123 in 2 bytes, the digits 0123 pair up as 01H and 23H.
  for (int i = 0; i < width; ++i) bytes[i] = char(((digits->at(2 * i) - '0') << 4) | (digits->at(2 * i + 1) - '0'));
  return bytes;
}

}  // namespace

QString SerialEncodingName(SerialEncoding encoding) { return RowOf(encoding).name; }

std::optional<SerialEncoding> SerialEncodingNamed(const QString& name) {
  for (const EncodingRow& row : Rows)
    if (name == row.name) return row.encoding;
  return std::nullopt;
}

QStringList SerialEncodingNames() {
  QStringList names;
  for (const EncodingRow& row : Rows) names << row.name;
  return names;
}

int SerialMaxWidth(SerialEncoding encoding) { return RowOf(encoding).maxWidth; }

std::optional<QByteArray> EncodedSerial(SerialEncoding encoding, int width, uint64_t value) {
  switch (encoding) {
    case SerialEncoding::BinLe: return Binary(value, width, false);
    case SerialEncoding::BinBe: return Binary(value, width, true);
    case SerialEncoding::Bcd: return PackedDecimal(value, width);
    case SerialEncoding::AsciiDec: return Digits(value, 10, width);
    case SerialEncoding::AsciiHex: return Digits(value, 16, width);
  }
  return std::nullopt;
}

/*
 * Converts numbers to hexadecimal text and back; every parsing function rests on the QChar form of
 * HexDigitValue, so they all accept the same digits.
 */
#include "buffer/HexText.h"

#include <algorithm>

namespace modFunc {

QString Hex2(uint8_t value) { return QString::number(value, 16).toUpper().rightJustified(2, '0'); }

QString Hex4(int32_t value) {
  if (value < 0) return QString::number(uint32_t(value), 16).toUpper();
  return QString::number(value, 16).toUpper().rightJustified(4, '0');
}

QString HexPlain(int64_t value) { return QString::number(value, 16).toUpper(); }

int HexDigitValue(QChar c) {
  const char16_t u = c.unicode();
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  if (u >= 'a' && u <= 'f') return u - 'a' + 10;
  return -1;
}

int HexDigitValue(char c) { return HexDigitValue(QLatin1Char(c)); }

std::optional<int64_t> LeadingHexValue(const QString& text) {
  int64_t value = 0;
  int digits = 0;
  for (const QChar c : text) {
    const int d = HexDigitValue(c);
    if (d < 0) break;
    // Capping after each digit keeps the product within 2^36 + 15, so a text of any length cannot
    // overflow: 100000000 reaches the cap and further digits leave it there.
    value = std::min<int64_t>(value * 16 + d, LeadingHexOverflow);
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  return value;
}

}  // namespace modFunc

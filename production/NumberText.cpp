/*
 * Turns typed digits into a 64-bit value or nothing: the three readers choose the base and strip
 * at most one marker, and DigitsValue does the strict check they share.
 */
#include "production/NumberText.h"

#include <algorithm>

static std::optional<uint64_t> DigitsValue(const QString& digits, int base) {
  const auto isDigit = [base](QChar c) {
    return base == 16 ? (c.isDigit() || (c.toLower() >= 'a' && c.toLower() <= 'f')) : c.isDigit();
  };
  // toULongLong alone would also take a sign, blanks around the number or a second 0x.
  if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [&](QChar c) { return c.unicode() < 128 && isDigit(c); }))
    return std::nullopt;
  bool ok = false;
  // ok is false when the digits exceed 64 bits, as 18446744073709551616 does.
  const qulonglong value = digits.toULongLong(&ok, base);
  if (!ok) return std::nullopt;
  return uint64_t(value);
}

static bool HasHexPrefix(const QString& text) {
  return text.startsWith("0x", Qt::CaseInsensitive);
}

std::optional<uint64_t> HexTextValue(const QString& text) {
  // 0x is tried first, so 0x10H fails on its H, while 10H gives 16.
  if (HasHexPrefix(text)) return DigitsValue(text.mid(2), 16);
  // QUORVEN writes its own addresses as 1FFFH.
  if (text.endsWith('H', Qt::CaseInsensitive)) return DigitsValue(text.chopped(1), 16);
  return DigitsValue(text, 16);
}

std::optional<uint64_t> DecimalOrHexValue(const QString& text) {
  return HasHexPrefix(text) ? DigitsValue(text.mid(2), 16) : DigitsValue(text, 10);
}

std::optional<uint64_t> DecimalValue(const QString& text) { return DigitsValue(text, 10); }

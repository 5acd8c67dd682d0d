#pragma once
#include <QString>
#include <cstdint>
#include <optional>

namespace modFunc {

// Two upper-case digits.
QString Hex2(uint8_t value);
// At least four upper-case digits; negative values as their 32-bit two's complement.
QString Hex4(int32_t value);
// Upper-case digits without leading zeros, as the status bar shows sizes.
QString HexPlain(int64_t value);

// 0 to 15 for a hexadecimal digit (either case), -1 for anything else.
int HexDigitValue(QChar c);
// The same for a byte of a file, read as Latin-1.
int HexDigitValue(char c);

// What the user typed into a hexadecimal box: the value of its leading hex
// digits (either case), or nothing when it does not start with one. Values
// too large for 32 bits come back as LeadingHexOverflow so that callers can
// refuse them with their own range check instead of wrapping around.
constexpr int64_t LeadingHexOverflow = int64_t(1) << 32;
std::optional<int64_t> LeadingHexValue(const QString& text);

}  // namespace modFunc

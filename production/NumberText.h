#pragma once
#include <QString>
#include <cstdint>
#include <optional>

// Numbers typed on the command line, read strictly: a text that is not the
// whole number is refused instead of being read up to its first bad
// character, because a mistyped address must not program the wrong place.

// Hexadecimal digits, with a leading 0x or a trailing H (either, not both).
std::optional<uint64_t> HexTextValue(const QString& text);
// Decimal digits, or hexadecimal ones after 0x.
std::optional<uint64_t> DecimalOrHexValue(const QString& text);
// Decimal digits only.
std::optional<uint64_t> DecimalValue(const QString& text);

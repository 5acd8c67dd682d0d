#pragma once
#include <QString>
#include <cstdint>
#include <optional>

namespace modFunc {

// Written by the fill dialog, read by Buffer > Fill.
extern bool FillConfirmed;
extern uint8_t FillValue;
extern int32_t FillStart;
extern int32_t FillLength;

// A box that must hold a hexadecimal number and nothing else; nothing for an
// empty box or one with any other character.
std::optional<int64_t> HexNumberValue(const QString& text);

// Whether length bytes from start lie inside Buffer. A length of 0 always fits.
bool FillRangeFits(int64_t start, int64_t length);

// Writes value over the range, or refuses a range that does not fit and
// writes nothing at all.
bool FillBuffer(uint8_t value, int64_t start, int64_t length);

}  // namespace modFunc

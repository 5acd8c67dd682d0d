/*
 * Reads strict hexadecimal entries and fills a range of Buffer with one value, checking the range
 * before the first write.
 */
#include "buffer/BufferFill.h"

#include <algorithm>

#include "buffer/Buffer.h"
#include "buffer/HexText.h"

namespace modFunc {

bool FillConfirmed = false;
uint8_t FillValue = 0xFF;
int32_t FillStart = 0;
int32_t FillLength = 0;

std::optional<int64_t> HexNumberValue(const QString& text) {
  const bool onlyDigits =
      !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return HexDigitValue(c) >= 0; });
  return onlyDigits ? LeadingHexValue(text) : std::nullopt;
}

bool FillRangeFits(int64_t start, int64_t length) {
  if (length == 0) return true;
  // The last byte decides: start 70000 fits with length 1, not with 2.
  return start >= 0 && length > 0 && start + length - 1 <= BufferLastAddress;
}

bool FillBuffer(uint8_t value, int64_t start, int64_t length) {
  if (!FillRangeFits(start, length)) return false;
  // A length of 0 passes with any start, so no iterator is formed for it.
  if (length > 0) std::fill_n(Buffer.begin() + start, length, value);
  return true;
}

}  // namespace modFunc

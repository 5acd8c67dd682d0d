/*
 * Turns what the user typed into a byte pattern and looks for it in Buffer, forwards or backwards.
 * Both directions clip the range to Buffer, search the near side of the starting address first and
 * then wrap round, sharing one comparison that can fold case.
 */
#include "buffer/BufferSearch.h"

#include <algorithm>

#include "buffer/Buffer.h"
#include "buffer/HexText.h"

using modFunc::Buffer;

namespace BufferSearch {

std::optional<QByteArray> HexBytes(const QString& text) {
  QByteArray bytes;
  // The first digit of a pair waits here, -1 meaning none: "A5" gives 10 * 16 + 5 = 165. One still
  // waiting at the end means an odd count.
  int high = -1;
  for (QChar c : text) {
    if (c.isSpace()) continue;
    const int digit = modFunc::HexDigitValue(c);
    if (digit < 0) return std::nullopt;
    if (high < 0) {
      high = digit;
    } else {
      bytes += char(high * 16 + digit);
      high = -1;
    }
  }
  if (bytes.isEmpty() || high >= 0) return std::nullopt;
  return bytes;
}

std::optional<QByteArray> TextBytes(const QString& text) {
  if (text.isEmpty() || std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xFF; }))
    return std::nullopt;
  return text.toLatin1();
}

namespace {

uint8_t Folded(uint8_t byte) {
  // D7 is the multiplication sign amid the Latin-1 capitals; adding 20 would match it with F7, the
  // division sign.
  const bool upper = (byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7);
  return upper ? uint8_t(byte + 0x20) : byte;
}

auto Comparison(bool matchCase) {
  return [matchCase](uint8_t byte, char wanted) {
    return matchCase ? byte == uint8_t(wanted) : Folded(byte) == Folded(uint8_t(wanted));
  };
}

}  // namespace

std::optional<Match> FindBytes(const QByteArray& pattern, int32_t from, int32_t range, bool matchCase) {
  const auto begin = Buffer.begin();
  const auto end = begin + std::clamp(range, 0, modFunc::BufferSize);
  if (pattern.isEmpty() || pattern.size() > end - begin) return std::nullopt;
  // The last place a whole pattern still fits.
  const auto lastStart = end - pattern.size();
  // A start past the last fitting place stops one beyond it, where the first search finds nothing:
  // range 16 and 4 bytes turn 15 into 13.
  const auto start = begin + std::clamp<int32_t>(from, 0, int32_t(lastStart - begin) + 1);
  const auto same = Comparison(matchCase);
  const auto at = [&](auto first, auto last) { return std::search(first, last, pattern.begin(), pattern.end(), same); };
  if (const auto found = at(start, end); found != end) return Match{int32_t(found - begin), false};
  // From the start again, as far as a match can begin before from.
  const auto wrapEnd = std::min(start + pattern.size() - 1, end);
  // With from 4 and 3 bytes the search ends before address 6, so the last match it can find starts
  // at 3.
  if (const auto found = at(begin, wrapEnd); found != wrapEnd) return Match{int32_t(found - begin), true};
  return std::nullopt;
}

std::optional<Match> FindBytesBefore(const QByteArray& pattern, int32_t from, int32_t range, bool matchCase) {
  const auto begin = Buffer.begin();
  const auto end = begin + std::clamp(range, 0, modFunc::BufferSize);
  if (pattern.isEmpty() || pattern.size() > end - begin) return std::nullopt;
  const int32_t before = std::clamp<int32_t>(from, 0, int32_t(end - begin));
  const auto same = Comparison(matchCase);
  const auto last = [&](auto first, auto stop) {
    return std::find_end(first, stop, pattern.begin(), pattern.end(), same);
  };
  // Matches that start before from end before from + size - 1.
  const auto stop = begin + std::min<int64_t>(int64_t(before) + pattern.size() - 1, end - begin);
  // With from 8 and 3 bytes stop is 10, so the latest match starts at 7. From 0 leaves less than a
  // pattern and goes on to the wrap.
  if (const auto found = last(begin, stop); found != stop) return Match{int32_t(found - begin), false};
  // Starts before from are already ruled out, so the whole range can only yield one at or after
  // it.
  if (const auto found = last(begin, end); found != end) return Match{int32_t(found - begin), true};
  return std::nullopt;
}

Request& LastRequest() {
  static Request request;
  return request;
}

}  // namespace BufferSearch

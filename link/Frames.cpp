/*
 * Builds the byte strings sent to the programmer; the list overload ends in the one that writes
 * the length prefix.
 */
#include "link/Frames.h"

namespace modFunc {

QByteArray Frame(char letter, const QByteArray& parameters) {
  // The letter counts, the four prefix bytes do not: ClosingVFrame has 1 + 3 = 4 and becomes 00 00
  // 00 04 'V' 00 00 00.
  const uint32_t length = uint32_t(parameters.size()) + 1;
  QByteArray frame;
  frame.reserve(int(length) + 4);
  frame.append(char(length >> 24)).append(char(length >> 16)).append(char(length >> 8)).append(char(length));
  frame.append(letter).append(parameters);
  return frame;
}

QByteArray Frame(char letter, std::initializer_list<uint8_t> parameters) {
  QByteArray bytes;
  for (uint8_t b : parameters) bytes.append(char(b));
  return Frame(letter, bytes);
}

QByteArray IdentifyFrame() { return Frame('I', QByteArray()); }
QByteArray ClosingVFrame() { return Frame('V', {0, 0, 0}); }
QByteArray ClosingSFrame() { return Frame('S', {0}); }

}  // namespace modFunc

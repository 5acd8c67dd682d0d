/*
 * Copies a raw binary file into Buffer with one memcpy, after checking both ends of the target
 * range, so a refusal leaves Buffer untouched.
 */
#include "files/BinReader.h"

#include <algorithm>
#include <cstring>

#include "buffer/Buffer.h"
#include "files/OutsideBuffer.h"

namespace modFunc {

MaybeProblem ReadBinFile(const QByteArray& file, int64_t fileOffset, int64_t bufferOffset) {
  const int64_t first = std::max<int64_t>(fileOffset, 0);
  const int64_t last = int64_t(file.size()) - 1;
  // An empty file, or an offset past its end, loads nothing and is no error.
  if (first > last) return std::nullopt;
  if (first + bufferOffset < 0) return Problem{OutsideBufferReason(first, first + bufferOffset)};
  if (last + bufferOffset > BufferLastAddress) {
    // With bufferOffset 10, file address BufferLastAddress - 9 is the first to land outside,
    // unless loading starts beyond it.
    const int64_t firstOutside = std::max(first, BufferLastAddress - bufferOffset + 1);
    return Problem{OutsideBufferReason(firstOutside, firstOutside + bufferOffset)};
  }
  std::memcpy(Buffer.data() + first + bufferOffset, file.constData() + first, size_t(last - first + 1));
  return std::nullopt;
}

MaybeProblem ReadBinFile(const QByteArray& file, int64_t fileOffset, int64_t bufferOffset,
                         int64_t& lastFileAddress) {
  lastFileAddress = int64_t(file.size()) - 1;
  return ReadBinFile(file, fileOffset, bufferOffset);
}

}  // namespace modFunc

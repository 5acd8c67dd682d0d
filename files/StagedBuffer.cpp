/*
 * Loads bytes into a private copy of Buffer taken at construction, which Commit writes back whole.
 */
#include "files/StagedBuffer.h"

#include "files/OutsideBuffer.h"

namespace modFunc {

StagedBuffer::StagedBuffer(int64_t fileOffset, int64_t bufferOffset)
    : image(std::make_unique<std::array<uint8_t, BufferSize>>(Buffer)),
      fileOffset(fileOffset),
      bufferOffset(bufferOffset) {}

MaybeProblem StagedBuffer::Put(int64_t fileAddress, uint8_t value) {
  if (fileAddress > highest) highest = fileAddress;
  // Skipped before the range check, so a byte below fileOffset is never a fault, wherever its
  // buffer address would fall.
  if (fileAddress < fileOffset) return std::nullopt;
  const int64_t b = fileAddress + bufferOffset;
  if (b < 0 || b > BufferLastAddress) return Problem{OutsideBufferReason(fileAddress, b)};
  (*image)[size_t(b)] = value;
  return std::nullopt;
}

void StagedBuffer::Commit() const { Buffer = *image; }

}  // namespace modFunc

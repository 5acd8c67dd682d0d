#pragma once
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "app/Problem.h"

#include "buffer/Buffer.h"

namespace modFunc {

// What a reader loads goes into a copy of Buffer first and into Buffer only
// once the whole file has passed: a fault on the last line must leave the
// buffer as it was, even for the bytes of the lines before it.
class StagedBuffer {
public:
  StagedBuffer(int64_t fileOffset, int64_t bufferOffset);

  // The byte at file address f, loaded when f >= fileOffset, at buffer
  // address f + bufferOffset; the reason when that lies outside the buffer.
  MaybeProblem Put(int64_t fileAddress, uint8_t value);

  // Everything put so far becomes the buffer's.
  void Commit() const;

  // The highest file address put, loaded or not; -1 before the first.
  int64_t HighestFileAddress() const { return highest; }

private:
  std::unique_ptr<std::array<uint8_t, BufferSize>> image;
  int64_t fileOffset;
  int64_t bufferOffset;
  int64_t highest = -1;
};

}  // namespace modFunc

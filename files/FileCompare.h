#pragma once
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "files/FileFormat.h"
#include "app/Problem.h"

namespace modFunc {

// How many differing bytes a comparison lists, from the lowest address up.
constexpr int DifferencesListed = 8;

struct ByteDifference {
  int32_t Address = 0;
  uint8_t BufferValue = 0;
  uint8_t FileValue = 0;
};

// A file set against the buffer over addresses 0 to Size - 1, or why the
// file could not be loaded (then Error is set and the rest is empty).
struct FileComparison {
  MaybeProblem Error;
  int32_t Size = 0;
  // The bytes of addresses 0 to Size - 1 that the file gives a value.
  int32_t NamedCount = 0;
  int32_t DifferenceCount = 0;
  std::vector<ByteDifference> FirstDifferences;
  uint32_t BufferCrc32 = 0;
  // Of the range as the file alone fills an erased (all FF) image: what a
  // chip programmed from the file after an erase holds.
  uint32_t FileCrc32 = 0;
};

// Loads the file as File > Load would (same format, offsets, checks and
// errors) but into a copy of Buffer, and compares that with Buffer over
// addresses 0 to size - 1 (clipped to the buffer). A byte the file does not
// name keeps its buffer value and so never differs. Buffer is left exactly
// as it was, whatever the file holds.
FileComparison CompareFileWithBuffer(const QString& fileName, FileFormat format, int64_t fileOffset,
                                     int64_t bufferOffset, int32_t size);

}  // namespace modFunc

#include "files/FileCompare.h"

#include <algorithm>
#include <array>
#include <memory>

#include "buffer/Buffer.h"
#include "buffer/Crc32.h"
#include "files/FileLoad.h"

namespace modFunc {

namespace {

using Image = std::array<uint8_t, BufferSize>;

// The buffer as it was, put back however the load in between ends, so that
// the readers and all their checks can load the file where they always do.
class BufferSnapshot {
 public:
  BufferSnapshot() : kept(std::make_unique<Image>(Buffer)) {}
  ~BufferSnapshot() { Buffer = *kept; }
  BufferSnapshot(const BufferSnapshot&) = delete;
  BufferSnapshot& operator=(const BufferSnapshot&) = delete;

  const Image& Bytes() const { return *kept; }

 private:
  std::unique_ptr<Image> kept;
};

}  // namespace

FileComparison CompareFileWithBuffer(const QString& fileName, FileFormat format, int64_t fileOffset,
                                     int64_t bufferOffset, int32_t size) {
  FileComparison result;
  const BufferSnapshot snapshot;
  // The file over two images that differ in every byte: a byte it names
  // holds the file's value in both, any other byte shows its image.
  const auto loadOver = [&](uint8_t blank) -> std::optional<std::unique_ptr<Image>> {
    Buffer.fill(blank);
    if ((result.Error = LoadFileIntoBuffer(fileName, format, fileOffset, bufferOffset))) return std::nullopt;
    return std::make_unique<Image>(Buffer);
  };
  const auto erased = loadOver(0xFF);
  if (!erased) return result;
  const auto zeroed = loadOver(0x00);
  if (!zeroed) return result;

  const Image& buffer = snapshot.Bytes();
  const Image& file = **erased;
  const Image& other = **zeroed;
  result.Size = std::clamp(size, 0, BufferSize);
  for (int32_t a = 0; a < result.Size; ++a) {
    if (file[a] != other[a]) continue;
    ++result.NamedCount;
    if (buffer[a] == file[a]) continue;
    if (result.DifferenceCount++ < DifferencesListed) result.FirstDifferences.push_back({a, buffer[a], file[a]});
  }
  result.BufferCrc32 = Crc32(buffer.data(), size_t(result.Size));
  result.FileCrc32 = Crc32(file.data(), size_t(result.Size));
  return result;
}

}  // namespace modFunc

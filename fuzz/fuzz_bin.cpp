// libFuzzer harness for the binary reader. The first byte picks the load
// offsets; the rest is the file. Every byte must land where its offsets say,
// or, when the file does not fit, nowhere at all.
#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "buffer/Buffer.h"
#include "files/FileFormat.h"
#include "fuzz/ReaderHarness.h"

using namespace modFunc;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const LoadOffsets& offsets = PickLoadOffsets(data[0]);
  const QByteArray file = QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

  PrepareBuffer();
  int64_t lastFileAddress = -1;
  const auto error = FormatInfo(FileFormat::Binary).Read(file, offsets.file, offsets.buffer, lastFileAddress);
  if (error) {
    if (error->text.isEmpty() || !BufferUnchanged()) std::abort();
    return 0;
  }
  // What lies outside the loaded span keeps its bytes; the span holds the file's.
  const int64_t first = std::max<int64_t>(offsets.file, 0);
  if (first >= file.size()) {
    if (!BufferUnchanged()) std::abort();
    return 0;
  }
  const int64_t low = first + offsets.buffer;
  const int64_t high = file.size() + offsets.buffer;
  if (low < 0 || high > BufferSize || !BufferUnchanged(0, low) || !BufferUnchanged(high) ||
      std::memcmp(Buffer.data() + low, file.constData() + first, size_t(high - low)) != 0)
    std::abort();
  return 0;
}

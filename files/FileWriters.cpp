#include "files/FileWriters.h"

#include <algorithm>
#include <array>

#include "buffer/Buffer.h"
#include "buffer/HexText.h"

namespace modFunc {

namespace {

// Hex2 of every byte value, worked out once: a whole-buffer save asks for
// seventy thousand of them.
const std::array<QByteArray, 256>& ByteTexts() {
  static const std::array<QByteArray, 256> texts = [] {
    std::array<QByteArray, 256> t;
    for (int v = 0; v < 256; ++v) t[v] = Hex2(uint8_t(v)).toLatin1();
    return t;
  }();
  return texts;
}

// One record with its CR LF; the checksum makes all its bytes sum to 0.
void AppendHexRecord(QByteArray& text, int32_t address, uint8_t type, const uint8_t* data, int count) {
  const auto& hex = ByteTexts();
  text += ':' + hex[uint8_t(count)] + Hex4(address).toLatin1() + hex[type];
  uint8_t sum = uint8_t(count + (address >> 8) + (address & 0xFF) + type);
  for (int k = 0; k < count; ++k) {
    text += hex[data[k]];
    sum += data[k];
  }
  text += hex[uint8_t(-sum)] + "\r\n";
}

}  // namespace

QByteArray HexFileText(int32_t size) {
  const int32_t end = std::clamp(size, 0, BufferSize);
  QByteArray text;
  text.reserve((end / 16 + 2) * 45);
  int32_t page = 0;
  for (int32_t a = 0; a < end; a += 16) {
    if (a >> 16 != page) {
      page = a >> 16;
      const uint8_t upper[2] = {uint8_t(page >> 8), uint8_t(page)};
      AppendHexRecord(text, 0, 0x04, upper, 2);
    }
    AppendHexRecord(text, a & 0xFFFF, 0x00, Buffer.data() + a, std::min(16, BufferSize - a));
  }
  AppendHexRecord(text, 0, 0x01, nullptr, 0);
  return text;
}

QByteArray BinFileBytes(int32_t size) {
  return QByteArray(reinterpret_cast<const char*>(Buffer.data()), std::clamp(size, 0, BufferSize));
}

}  // namespace modFunc

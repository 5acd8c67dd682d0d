#include "files/FileWriters.h"

#include <QFileInfo>
#include <algorithm>
#include <array>

#include "buffer/Buffer.h"
#include "buffer/HexText.h"
#include "files/SRecordReader.h"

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

// One S-record with its CR LF; the count covers address, data and checksum,
// and the checksum is the ones' complement of the sum of the bytes before it.
void AppendSRecord(QByteArray& text, int type, uint32_t address, const uint8_t* data, int count) {
  const auto& hex = ByteTexts();
  const int addressBytes = SRecordAddressBytes(type);
  const uint8_t byteCount = uint8_t(addressBytes + count + 1);
  text += 'S';
  text += char('0' + type);
  text += hex[byteCount];
  uint8_t sum = byteCount;
  for (int k = addressBytes - 1; k >= 0; --k) {
    const uint8_t part = uint8_t(address >> (8 * k));
    text += hex[part];
    sum += part;
  }
  for (int k = 0; k < count; ++k) {
    text += hex[data[k]];
    sum += data[k];
  }
  text += hex[uint8_t(~sum)] + "\r\n";
}

// What the header says: a name any tool can print.
QByteArray HeaderName(const QString& fileName) {
  constexpr int LongestHeader = 255 - 2 - 1;  // the count's limit less address and checksum
  QByteArray name;
  for (const char32_t c : QFileInfo(fileName).fileName().toUcs4()) {
    if (name.size() == LongestHeader) break;
    name += c >= 0x20 && c <= 0x7E ? char(c) : '_';
  }
  return name;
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

QByteArray SRecordFileText(int32_t size, const QString& fileName) {
  const int32_t end = std::clamp(size, 0, BufferSize);
  const bool wide = end > 0x10000;
  QByteArray text;
  text.reserve((end / 16 + 4) * 46);
  const QByteArray name = HeaderName(fileName);
  AppendSRecord(text, 0, 0, reinterpret_cast<const uint8_t*>(name.constData()), int(name.size()));
  int32_t records = 0;
  for (int32_t a = 0; a < end; a += 16, ++records)
    AppendSRecord(text, wide ? 2 : 1, uint32_t(a), Buffer.data() + a, std::min(16, end - a));
  // Records of 16 bytes never outnumber what S5 counts; S6 would take over above FFFFH.
  AppendSRecord(text, records > 0xFFFF ? 6 : 5, uint32_t(records), nullptr, 0);
  AppendSRecord(text, wide ? 8 : 9, 0, nullptr, 0);
  return text;
}

QByteArray BinFileBytes(int32_t size) {
  return QByteArray(reinterpret_cast<const char*>(Buffer.data()), std::clamp(size, 0, BufferSize));
}

}  // namespace modFunc

/*
 * Computes CRC-32 checksums one byte at a time with a table of 256 entries built at compile time,
 * over any byte range or over the start of Buffer, and formats the result as text.
 */
#include "buffer/Crc32.h"

#include <algorithm>
#include <array>

#include "buffer/Buffer.h"

namespace modFunc {

namespace {

// The polynomial 04C11DB7H bit-reversed, since the bytes go in low bit first.
constexpr uint32_t ReflectedPolynomial = 0xEDB88320;

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t v = 0; v < 256; ++v) {
    uint32_t crc = v;
    for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ ReflectedPolynomial : crc >> 1;
    table[v] = crc;
  }
  return table;
}

constexpr std::array<uint32_t, 256> CrcTable = MakeCrcTable();

}  // namespace

uint32_t Crc32(const uint8_t* bytes, size_t count) {
  uint32_t crc = 0xFFFFFFFF;
  for (size_t i = 0; i < count; ++i) crc = CrcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// The clamp runs before the cast, so a negative size gives the CRC of no bytes, 0, and not a huge
// unsigned count.
uint32_t BufferCrc32(int32_t size) { return Crc32(Buffer.data(), size_t(std::clamp(size, 0, BufferSize))); }

QString Crc32Text(uint32_t crc) { return QString("%1").arg(crc, 8, 16, QChar('0')).toUpper(); }

}  // namespace modFunc

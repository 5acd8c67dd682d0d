#pragma once
#include <QString>
#include <cstddef>
#include <cstdint>

namespace modFunc {

// The CRC-32 of IEEE 802.3, as zlib and the crc32 tool compute it: the bytes
// of "123456789" give CBF43926H, no bytes give 0.
uint32_t Crc32(const uint8_t* bytes, size_t count);

// The CRC-32 of Buffer addresses 0 to size - 1, clipped to the buffer.
uint32_t BufferCrc32(int32_t size);

// A CRC-32 as it is shown: eight upper-case digits.
QString Crc32Text(uint32_t crc);

}  // namespace modFunc

#pragma once
#include <cstddef>
#include <cstdint>

namespace modFunc {

// The CRC-32 of IEEE 802.3, as zlib and the crc32 tool compute it: the bytes
// of "123456789" give CBF43926H, no bytes give 0.
uint32_t Crc32(const uint8_t* bytes, size_t count);

// The CRC-32 of Buffer addresses 0 to size - 1, clipped to the buffer.
uint32_t BufferCrc32(int32_t size);

}  // namespace modFunc

/*
 * Holds the shared image, blanks it to FF and sums a device's part of it.
 */
#include "buffer/Buffer.h"

#include <algorithm>

namespace modFunc {

std::array<uint8_t, BufferSize> Buffer{};
int32_t BufferCheckSum = 0;

void ClearBuffer() { Buffer.fill(0xFF); }

int32_t DeviceRangeCheckSum(int32_t size) {
  const int32_t end = std::clamp(size, 0, BufferSize);
  uint32_t sum = 0;
  for (int32_t a = 0; a < end; ++a) sum += Buffer[a];
  // 65536 bytes of FF add up to FF0000, giving 0.
  return int32_t(sum & 0xFFFF);
}

}  // namespace modFunc

#pragma once
#include <array>
#include <cstdint>

namespace modFunc {

// Addresses 0 to 70000: one image shared by every window and operation.
constexpr int32_t BufferSize = 70001;
constexpr int32_t BufferLastAddress = BufferSize - 1;

extern std::array<uint8_t, BufferSize> Buffer;
extern int32_t BufferCheckSum;

void ClearBuffer();

// The 16-bit byte sum of addresses 0 to size - 1, clipped to the buffer so a
// catalogue record larger than the image cannot read past it.
int32_t DeviceRangeCheckSum(int32_t size);

}  // namespace modFunc

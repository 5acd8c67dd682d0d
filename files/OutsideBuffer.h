#pragma once
#include <QString>
#include <cstdint>

namespace modFunc {

// The reason for a byte whose buffer address lies outside the buffer.
QString OutsideBufferReason(int64_t fileAddress, int64_t bufferAddress);

}  // namespace modFunc

#pragma once
#include <QString>
#include <cstdint>

namespace modFunc {

// Why a file could not be loaded: the line it was found on (0 when the fault
// is not tied to a line) and what is wrong, in words a user can act on.
struct LoadError {
  qsizetype line = 0;
  QString reason;
  QString Message() const { return line > 0 ? QString("Line %1: %2").arg(line).arg(reason) : reason; }
};

// The reason for a byte whose buffer address lies outside the buffer.
QString OutsideBufferReason(int64_t fileAddress, int64_t bufferAddress);

}  // namespace modFunc

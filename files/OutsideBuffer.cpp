/*
 * Words the message for a byte that falls outside the buffer, with its addresses and the buffer's
 * limit in hexadecimal.
 */
#include "files/OutsideBuffer.h"

#include "buffer/Buffer.h"
#include "buffer/HexText.h"

namespace modFunc {

QString OutsideBufferReason(int64_t fileAddress, int64_t bufferAddress) {
  return QString("the byte at file address %1H would land at buffer address %2H, outside the buffer (0 to %3H).")
      .arg(HexPlain(fileAddress), HexPlain(bufferAddress), HexPlain(BufferLastAddress));
}

}  // namespace modFunc

#pragma once
#include <QByteArray>
#include <cstdint>

namespace modFunc {

// Buffer addresses 0 to size - 1 as Intel HEX: records of 16 data bytes in
// upper case, CR LF after each line, and the end record. Above FFFFH an
// extended linear address record announces each new 64K page. The last
// record carries 16 bytes like the others, unless the buffer ends first.
QByteArray HexFileText(int32_t size);

// Buffer addresses 0 to size - 1, nothing else.
QByteArray BinFileBytes(int32_t size);

}  // namespace modFunc

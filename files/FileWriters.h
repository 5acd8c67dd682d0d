#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace modFunc {

// Buffer addresses 0 to size - 1 as Intel HEX: records of 16 data bytes in
// upper case, CR LF after each line, and the end record. Above FFFFH an
// extended linear address record announces each new 64K page. The last
// record carries 16 bytes like the others, unless the buffer ends first.
QByteArray HexFileText(int32_t size);

// Buffer addresses 0 to size - 1 as Motorola S-records, upper case, CR LF
// after each line: an S0 header holding the file's name without its folders
// (printable ASCII; any other character becomes "_", and the name is cut to
// the 252 bytes a record holds), records of 16 data bytes (the last one
// shorter when size is not a multiple of 16), S1 with 16-bit addresses while
// size is at most 10000H and S2 with 24-bit ones beyond, the S5 record count,
// and the end record, S9 after S1 and S8 after S2, with start address 0.
QByteArray SRecordFileText(int32_t size, const QString& fileName);

// Buffer addresses 0 to size - 1, nothing else.
QByteArray BinFileBytes(int32_t size);

}  // namespace modFunc

// libFuzzer harness for the Intel HEX reader. The first byte picks the load
// offsets (bits 0-2), whether every record's byte count and checksum are
// repaired before reading so that mutated records get past those checks
// (bit 3), and whether a file that loads is written out for a 4K device and
// read back (bit 7; the whole buffer's round trip is too slow for fuzzing and
// has its own test). A file that loads is one the format sniffer calls
// Intel HEX, unless it holds no record at all.
#include <QByteArray>

#include <cstddef>
#include <cstdint>

#include "fuzz/ReaderHarness.h"

using namespace modFunc;

namespace {

// Gives every line that looks like a record the byte count its length holds
// and the checksum its bytes need.
void RepairRecords(QByteArray& file) {
  ForEachRecordLine(file, [](char* record, qsizetype length) {
    if (length < 11 || record[0] != ':' || (length - 11) % 2 != 0 || (length - 11) / 2 > 255) return;
    if (!AllHexDigits(record + 1, record + length)) return;
    PutHexByte(record + 1, uint8_t((length - 11) / 2));
    uint8_t sum = 0;
    for (qsizetype i = 1; i < length - 2; i += 2) sum += HexByteAt(record + i);
    PutHexByte(record + length - 2, uint8_t(-sum));
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return RunRecordReader(data, size, FileFormat::IntelHex, RepairRecords);
}

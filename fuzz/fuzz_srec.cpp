// libFuzzer harness for the S-record reader. The first byte picks the load
// offsets (bits 0-2), whether every record's byte count and checksum are
// repaired before reading so that mutated records get past those checks
// (bit 3), and whether a file that loads is written out for a 4K device and
// read back (bit 7; the larger round trips have their own test). A file that
// loads is one the format sniffer calls S-records, unless it holds no record.
#include <QByteArray>

#include <cstddef>
#include <cstdint>

#include "fuzz/ReaderHarness.h"

using namespace modFunc;

namespace {

// Gives every line that looks like a record the byte count its length holds
// and the checksum its bytes need, whatever its type.
void RepairRecords(QByteArray& file) {
  ForEachRecordLine(file, [](char* record, qsizetype length) {
    if (length < 6 || (record[0] != 'S' && record[0] != 's') || length % 2 != 0 || (length - 4) / 2 > 255) return;
    if (!AllHexDigits(record + 2, record + length)) return;
    PutHexByte(record + 2, uint8_t((length - 4) / 2));
    uint8_t sum = 0;
    for (qsizetype i = 2; i < length - 2; i += 2) sum += HexByteAt(record + i);
    PutHexByte(record + length - 2, uint8_t(~sum));
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return RunRecordReader(data, size, FileFormat::SRecord, RepairRecords);
}

// libFuzzer harness for the Intel HEX reader. The first byte picks the load
// offsets (bits 0-2), whether every record's byte count and checksum are
// repaired before reading so that mutated records get past those checks
// (bit 3), and whether a file that loads is written out for a 4K device and
// read back (bit 7; the whole buffer's round trip is too slow for fuzzing and
// has its own test).
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "buffer/Buffer.h"
#include "files/FileWriters.h"
#include "files/HexReader.h"
#include "fuzz/ReaderHarness.h"

using namespace modFunc;

namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void PutHexByte(char* at, uint8_t value) {
  static const char digits[] = "0123456789ABCDEF";
  at[0] = digits[value >> 4];
  at[1] = digits[value & 15];
}

// Gives every line that looks like a record the byte count its length holds
// and the checksum its bytes need.
void RepairRecords(QByteArray& file) {
  char* text = file.data();
  for (qsizetype start = 0; start < file.size();) {
    qsizetype end = start;
    while (end < file.size() && text[end] != '\r' && text[end] != '\n') ++end;
    qsizetype first = start;
    qsizetype last = end;
    start = end + 1;
    while (first < last && (text[first] == ' ' || text[first] == '\t')) ++first;
    while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t')) --last;
    const qsizetype length = last - first;
    if (length < 11 || text[first] != ':' || (length - 11) % 2 != 0 || (length - 11) / 2 > 255) continue;
    bool hex = true;
    for (qsizetype i = first + 1; i < last && hex; ++i) hex = HexDigitValue(text[i]) >= 0;
    if (!hex) continue;
    PutHexByte(text + first + 1, uint8_t((length - 11) / 2));
    uint8_t sum = 0;
    for (qsizetype i = first + 1; i < last - 2; i += 2) sum += uint8_t(HexDigitValue(text[i]) * 16 + HexDigitValue(text[i + 1]));
    PutHexByte(text + last - 2, uint8_t(-sum));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  QByteArray file(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  if (mode & 0x08) RepairRecords(file);
  const LoadOffsets& offsets = PickLoadOffsets(mode);

  PrepareBuffer();
  const auto error = ReadHexFile(file, offsets.file, offsets.buffer);
  if (error) {
    // A refused file names its line and reason and leaves every byte alone.
    if (error->line <= 0 || error->reason.isEmpty() || !BufferUnchanged()) std::abort();
    return 0;
  }
  if (mode & 0x80) {
    BufferBefore = Buffer;
    const QByteArray saved = HexFileText(0x1000);
    Buffer.fill(0x00);
    if (ReadHexFile(saved, 0, 0) || !BufferUnchanged(0, 0x1000)) std::abort();
  }
  return 0;
}

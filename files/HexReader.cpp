/*
 * Turns Intel HEX text into bytes in the buffer. Each line is parsed and checksummed by itself,
 * then the loader acts on its type, carrying the upper address and the segment mode from one
 * record to the next. Data bytes are staged, and Commit runs only after the loop, so the early
 * return on a fault never reaches it.
 */
#include "files/HexReader.h"

#include "buffer/HexText.h"
#include "files/RecordLines.h"
#include "files/StagedBuffer.h"

namespace modFunc {

namespace {

enum HexRecordType {
  DataRecord = 0x00,
  EndRecord = 0x01,
  SegmentAddressRecord = 0x02,
  SegmentStartRecord = 0x03,
  LinearAddressRecord = 0x04,
  LinearStartRecord = 0x05,
};

}  // namespace

MaybeProblem ParseHexRecord(QByteArrayView text, qsizetype column, HexRecord& record) {
  if (text.isEmpty() || text[0] != ':') return Problem{QString("the line does not start with \":\".")};
  // Eleven is the colon plus two digits each for the byte count, both address bytes, the type and
  // the checksum: 1 + 5 * 2.
  if (text.size() < 11)
    return Problem{QString("the line is too short for a record's fields (%1 characters, at least 11 needed).").arg(text.size())};
  // This must come before byteAt is used, since a negative digit value would be mixed silently
  // into the byte.
  for (qsizetype i = 1; i < text.size(); ++i)
    if (HexDigitValue(text[i]) < 0) return Problem{QString("character %1 is not a hexadecimal digit.").arg(column + i)};

  const auto byteAt = [&](qsizetype pos) { return uint8_t(HexDigitValue(text[pos]) * 16 + HexDigitValue(text[pos + 1])); };
  record.ByteCount = byteAt(1);
  // A byte count of 10H needs 11 + 32 = 43 characters. The exact match keeps the reads below
  // inside the text and leaves whole pairs of digits after the colon.
  const qsizetype needed = 11 + 2 * qsizetype(record.ByteCount);
  if (text.size() != needed)
    return Problem{QString("the byte count %1H asks for a record of %2 characters, the line holds %3.")
        .arg(Hex2(uint8_t(record.ByteCount)))
        .arg(needed)
        .arg(text.size())};
  record.Address = byteAt(3) * 256 + byteAt(5);
  record.RecordType = byteAt(7);
  record.Data.resize(record.ByteCount);
  for (int j = 0; j < record.ByteCount; ++j) record.Data[j] = byteAt(9 + 2 * j);

  uint8_t sum = 0;
  // The sum wraps at 256 and includes the checksum itself, so a sound record gives 0: in
  // ":0100000041BE" 01H + 41H + BEH is 100H.
  for (qsizetype pos = 1; pos < text.size(); pos += 2) sum += byteAt(pos);
  if (sum != 0) {
    // Taking the excess off the given checksum yields the right one: had that record ended in BF,
    // the sum would be 1 and the message would ask for BE.
    const uint8_t given = byteAt(text.size() - 2);
    return Problem{QString("Checksum Error in hex file! (the record ends in %1, its bytes need %2)")
        .arg(Hex2(given), Hex2(uint8_t(given - sum)))};
  }
  return std::nullopt;
}

MaybeProblem ReadHexFile(const QByteArray& file, int64_t fileOffset, int64_t bufferOffset) {
  int64_t lastFileAddress = -1;
  return ReadHexFile(file, fileOffset, bufferOffset, lastFileAddress);
}

MaybeProblem ReadHexFile(const QByteArray& file, int64_t fileOffset, int64_t bufferOffset,
                         int64_t& lastFileAddress) {
  StagedBuffer staged(fileOffset, bufferOffset);
  int64_t upperAddress = 0;
  bool segmented = false;
  bool ended = false;

  for (RecordLines lines(file); !ended && lines.Next();) {
    const qsizetype lineNumber = lines.LineNumber();
    HexRecord record;
    if (auto fault = ParseHexRecord(lines.Text(), lines.Column(), record)) return Problem::AtLine(lineNumber, fault->text);

    switch (record.RecordType) {
      case DataRecord:
        // A record at FFFFH with two bytes puts the second at the segment's own base, but at
        // upperAddress + 10000H when linear.
        for (int j = 0; j < record.ByteCount; ++j) {
          // Within a segment the address wraps at 64K; a linear one runs on.
          const int64_t f = upperAddress + (segmented ? (record.Address + j) & 0xFFFF : record.Address + j);
          if (auto fault = staged.Put(f, record.Data[j])) return Problem::AtLine(lineNumber, fault->text);
        }
        break;
      case EndRecord:
        ended = true;  // what follows the end record is not part of the file
        break;
      case SegmentAddressRecord:
      case LinearAddressRecord: {
        if (record.ByteCount != 2)
          return Problem::AtLine(lineNumber, QString("an extended address record holds 2 data bytes, this one %1.")
                                           .arg(record.ByteCount));
        const int64_t value = record.Data[0] * 256 + record.Data[1];
        segmented = record.RecordType == SegmentAddressRecord;
        // Segment value 1000H and linear value 0001H both give 10000H. Each such record replaces
        // the earlier upper address and mode rather than adding to them.
        upperAddress = segmented ? value * 16 : value * 65536;
        break;
      }
      case SegmentStartRecord:
      case LinearStartRecord:
        // Where a processor would start running says nothing about where bytes go.
        if (record.ByteCount != 4)
          return Problem::AtLine(lineNumber, QString("a start address record holds 4 data bytes, this one %1.")
                                           .arg(record.ByteCount));
        break;
      default:
        return Problem::AtLine(lineNumber, QString("the record type %1H is not one of 00 to 05.")
                                         .arg(Hex2(uint8_t(record.RecordType))));
    }
  }
  staged.Commit();
  // Set only on success; after a fault the caller's variable keeps its old value.
  lastFileAddress = staged.HighestFileAddress();
  return std::nullopt;
}

}  // namespace modFunc

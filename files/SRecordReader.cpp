/*
 * Turns Motorola S-record text into bytes in the buffer. ParseSRecord checks one line by itself
 * and fills in its fields; ReadSRecordFile passes it each line, acts on the type and counts the
 * data records to compare with a count record. Data bytes are staged, and Commit runs only when
 * the loop ends without a fault.
 */
#include "files/SRecordReader.h"

#include "buffer/HexText.h"
#include "files/RecordLines.h"
#include "files/StagedBuffer.h"

namespace modFunc {

int SRecordAddressBytes(int recordType) {
  // Indexed by the type digit. S5 and S6 have widths too, because their record count sits in the
  // address field.
  static const int widths[10] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};
  return recordType >= 0 && recordType <= 9 ? widths[recordType] : 0;
}

MaybeProblem ParseSRecord(QByteArrayView text, qsizetype column, SRecord& record) {
  if (text.isEmpty() || (text[0] != 'S' && text[0] != 's')) return Problem{QString("the line does not start with \"S\".")};
  if (text.size() < 2)
    return Problem{QString("the line is too short for a record's fields (1 character, at least 10 needed).")};
  const char type = text[1];
  if (type < '0' || type > '9') return Problem{QString("character %1 is not a record type digit.").arg(column + 1)};
  record.RecordType = type - '0';
  // The width is needed before the length can be judged, as the shortest valid line depends on it.
  const int addressBytes = SRecordAddressBytes(record.RecordType);
  if (addressBytes == 0)
    return Problem{QString("the record type S%1 is not one of S0 to S3 and S5 to S9.").arg(record.RecordType)};
  for (qsizetype i = 2; i < text.size(); ++i)
    if (HexDigitValue(text[i]) < 0) return Problem{QString("character %1 is not a hexadecimal digit.").arg(column + i)};
  // Six characters are the "S", the type digit and two digits each for count and checksum; with
  // the address, an S1 record needs at least 10 and an S3 record 14.
  const qsizetype shortest = 6 + 2 * addressBytes;
  if (text.size() < shortest)
    return Problem{QString("the line is too short for an S%1 record's fields (%2 characters, at least %3 needed).")
        .arg(record.RecordType)
        .arg(text.size())
        .arg(shortest)};

  const auto byteAt = [&](qsizetype pos) { return uint8_t(HexDigitValue(text[pos]) * 16 + HexDigitValue(text[pos + 1])); };
  // The count covers the address, the data and the checksum.
  record.ByteCount = byteAt(2);
  // The count leaves out the "S", the type digit and its own two digits. An S1 record with 16 data
  // bytes has the count 13H (2 + 16 + 1 = 19), hence 4 + 38 = 42 characters.
  const qsizetype needed = 4 + 2 * qsizetype(record.ByteCount);
  if (text.size() != needed)
    return Problem{QString("the byte count %1H asks for a record of %2 characters, the line holds %3.")
        .arg(Hex2(uint8_t(record.ByteCount)))
        .arg(needed)
        .arg(text.size())};
  record.Address = 0;
  // The high byte comes first: 12H then 34H gives 1234H. The 64-bit field keeps a full S3 address
  // from turning negative.
  for (int k = 0; k < addressBytes; ++k) record.Address = record.Address * 256 + byteAt(4 + 2 * k);
  // This cannot go below zero: the line has at least 6 + 2 * addressBytes characters and exactly 4
  // + 2 * ByteCount, so ByteCount is at least addressBytes + 1.
  record.Data.resize(record.ByteCount - addressBytes - 1);
  for (size_t j = 0; j < record.Data.size(); ++j) record.Data[j] = byteAt(4 + 2 * (addressBytes + qsizetype(j)));

  // The checksum is the ones' complement of the sum of the bytes before it.
  uint8_t sum = 0;
  // Starts at the count and stops before the checksum: "S9030000FC" sums to 03H, whose complement
  // is FCH.
  for (qsizetype pos = 2; pos < text.size() - 2; pos += 2) sum += byteAt(pos);
  const uint8_t given = byteAt(text.size() - 2);
  if (uint8_t(~sum) != given)
    return Problem{QString("Checksum Error in S-record file! (the record ends in %1, its bytes need %2)")
        .arg(Hex2(given), Hex2(uint8_t(~sum)))};
  return std::nullopt;
}

MaybeProblem ReadSRecordFile(const QByteArray& file, int64_t fileOffset, int64_t bufferOffset) {
  int64_t lastFileAddress = -1;
  return ReadSRecordFile(file, fileOffset, bufferOffset, lastFileAddress);
}

MaybeProblem ReadSRecordFile(const QByteArray& file, int64_t fileOffset, int64_t bufferOffset,
                             int64_t& lastFileAddress) {
  StagedBuffer staged(fileOffset, bufferOffset);
  int64_t dataRecords = 0;
  bool ended = false;

  for (RecordLines lines(file); !ended && lines.Next();) {
    const qsizetype lineNumber = lines.LineNumber();
    SRecord record;
    if (auto fault = ParseSRecord(lines.Text(), lines.Column(), record)) return Problem::AtLine(lineNumber, fault->text);

    switch (record.RecordType) {
      case 0:
        // The header names the file or its maker; nothing in it is for the buffer.
        break;
      case 1:
      case 2:
      case 3:
        // Counted per record, not per byte, so a record without data, or one wholly below
        // fileOffset, still counts.
        ++dataRecords;
        for (size_t j = 0; j < record.Data.size(); ++j)
          if (auto fault = staged.Put(record.Address + int64_t(j), record.Data[j])) return Problem::AtLine(lineNumber, fault->text);
        break;
      default:
        // Counts and start addresses are the whole record: anything after them is a fault.
        if (!record.Data.empty())
          return Problem::AtLine(lineNumber, QString("an S%1 record holds only its address, so its byte count is %2H, not %3H.")
                                           .arg(record.RecordType)
                                           .arg(Hex2(uint8_t(SRecordAddressBytes(record.RecordType) + 1)),
                                                Hex2(uint8_t(record.ByteCount))));
        if (record.RecordType == 5 || record.RecordType == 6) {
          // The count is compared with the data records read so far, so one in the middle of a
          // file must match the total up to that point.
          if (record.Address != dataRecords)
            return Problem::AtLine(lineNumber, QString("the record count %1H does not match the %2H data records before it.")
                                             .arg(HexPlain(record.Address), HexPlain(dataRecords)));
        } else {
          // Where a processor would start running says nothing about where bytes go.
          ended = true;  // what follows the end record is not part of the file
        }
        break;
    }
  }
  // Reached after an end record or when the lines run out, so a file without an end record is
  // committed as well.
  staged.Commit();
  lastFileAddress = staged.HighestFileAddress();
  return std::nullopt;
}

}  // namespace modFunc

#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/Problem.h"

namespace modFunc {

// Loads a Motorola S-record file into Buffer: a data byte at file address f
// is loaded when f >= fileOffset, at buffer address f + bufferOffset. S1, S2
// and S3 records carry data at 16-, 24- and 32-bit addresses; the S0 header
// is checked and skipped; an S5 or S6 record count must match the number of
// data records before it; an S7, S8 or S9 start address is checked and ends
// the file, and a file without one loads all its data records, as an Intel
// HEX file without its end record does. Every line is checked before Buffer
// is changed, so on any fault the buffer is left exactly as it was.
MaybeProblem ReadSRecordFile(const QByteArray& file, int64_t fileOffset, int64_t bufferOffset);
// The same; when the file loads, lastFileAddress receives the highest file
// address of any data byte, loaded or skipped (-1 for a file without one).
MaybeProblem ReadSRecordFile(const QByteArray& file, int64_t fileOffset, int64_t bufferOffset,
                             int64_t& lastFileAddress);

// The fields of one S-record; RecordType is the digit after the "S".
struct SRecord {
  int RecordType = 0;
  int ByteCount = 0;
  int64_t Address = 0;
  std::vector<uint8_t> Data;
};

// The bytes of the address field of an S-record type 0 to 9; 0 for the
// reserved type 4 and anything else that is not a type.
int SRecordAddressBytes(int recordType);

// Takes the fields of one record (its line without the blanks around it),
// checking its type, shape and checksum; column is where the record starts
// on its line, for the position of a bad character. The reason when the
// text is not a record.
MaybeProblem ParseSRecord(QByteArrayView text, qsizetype column, SRecord& record);

}  // namespace modFunc

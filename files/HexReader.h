#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/Problem.h"

namespace modFunc {

// Loads an Intel HEX file into Buffer: a data byte at file address f is
// loaded when f >= fileOffset, at buffer address f + bufferOffset. Extended
// segment (02) and linear (04) address records set the upper address of the
// records after them, start addresses (03, 05) are checked and skipped, and
// an end record (01) ends the file. Every line is checked before Buffer is
// changed, so on any fault the buffer is left exactly as it was.
MaybeProblem ReadHexFile(const QByteArray& file, int64_t fileOffset, int64_t bufferOffset);
// The same; when the file loads, lastFileAddress receives the highest file
// address of any data byte, loaded or skipped (-1 for a file without one).
MaybeProblem ReadHexFile(const QByteArray& file, int64_t fileOffset, int64_t bufferOffset,
                         int64_t& lastFileAddress);

// The fields of one Intel HEX record.
struct HexRecord {
  int ByteCount = 0;
  int32_t Address = 0;
  int RecordType = 0;
  std::vector<uint8_t> Data;
};

// Takes the fields of one record (its line without the blanks around it),
// checking its shape and checksum but not its type; column is where the
// record starts on its line, for the position of a bad digit. The reason
// when the text is not a record.
MaybeProblem ParseHexRecord(QByteArrayView text, qsizetype column, HexRecord& record);

}  // namespace modFunc

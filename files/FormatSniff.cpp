#include "files/FormatSniff.h"

#include "files/HexReader.h"
#include "files/RecordLines.h"
#include "files/SRecordReader.h"

namespace modFunc {

namespace {

// Enough lines that a binary file cannot pass by chance, few enough that a
// look at a large file stays quick.
constexpr int LinesLooked = 4;

enum class LineKind { NotARecord, Record, EndRecord };

LineKind KindOfLine(ContentFormat format, const RecordLines& line) {
  if (format == ContentFormat::IntelHex) {
    HexRecord record;
    if (ParseHexRecord(line.Text(), line.Column(), record)) return LineKind::NotARecord;
    return record.RecordType == 0x01 ? LineKind::EndRecord : LineKind::Record;
  }
  SRecord record;
  if (ParseSRecord(line.Text(), line.Column(), record)) return LineKind::NotARecord;
  return record.RecordType >= 7 ? LineKind::EndRecord : LineKind::Record;
}

}  // namespace

ContentFormat FormatFromContent(QByteArrayView file) {
  RecordLines lines(file);
  if (!lines.Next()) return ContentFormat::Binary;
  const char first = lines.Text()[0];
  const ContentFormat format = first == ':'                    ? ContentFormat::IntelHex
                               : first == 'S' || first == 's' ? ContentFormat::SRecord
                                                               : ContentFormat::Binary;
  if (format == ContentFormat::Binary) return format;
  for (int looked = 1;; ++looked) {
    const LineKind kind = KindOfLine(format, lines);
    if (kind == LineKind::NotARecord) return ContentFormat::Binary;
    if (kind == LineKind::EndRecord || looked == LinesLooked || !lines.Next()) return format;
  }
}

}  // namespace modFunc

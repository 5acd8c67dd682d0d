/*
 * Judges from the first few lines of a file's bytes whether they are records of a known format.
 * One loop walks the lines and has a function of each format classify them with that format's own
 * record parser, so a single line that fails to parse rules the format out. Formats are tried in
 * table order, and binary is the answer when none fits.
 */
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

LineKind HexLineKind(const RecordLines& line) {
  HexRecord record;
  if (ParseHexRecord(line.Text(), line.Column(), record)) return LineKind::NotARecord;
  return record.RecordType == 0x01 ? LineKind::EndRecord : LineKind::Record;
}

LineKind SRecordLineKind(const RecordLines& line) {
  SRecord record;
  if (ParseSRecord(line.Text(), line.Column(), record)) return LineKind::NotARecord;
  // ParseSRecord accepts no type above 9, so this picks out S7, S8 and S9.
  return record.RecordType >= 7 ? LineKind::EndRecord : LineKind::Record;
}

bool StartsWithRecords(QByteArrayView file, LineKind (*kindOfLine)(const RecordLines&)) {
  RecordLines lines(file);
  if (!lines.Next()) return false;
  for (int looked = 1;; ++looked) {
    const LineKind kind = kindOfLine(lines);
    if (kind == LineKind::NotARecord) return false;
    // Running out of lines early still passes: one valid record alone is enough.
    if (kind == LineKind::EndRecord || looked == LinesLooked || !lines.Next()) return true;
  }
}

}  // namespace

bool ContentIsIntelHex(QByteArrayView file) { return StartsWithRecords(file, HexLineKind); }

bool ContentIsSRecords(QByteArrayView file) { return StartsWithRecords(file, SRecordLineKind); }

FileFormat FormatFromContent(QByteArrayView file) {
  for (const FileFormatInfo& info : FileFormats())
    if (info.ContentIs && info.ContentIs(file)) return info.Format;
  return FileFormat::Binary;
}

}  // namespace modFunc

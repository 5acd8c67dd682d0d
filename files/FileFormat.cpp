#include "files/FileFormat.h"

#include <algorithm>

namespace modFunc {

FileFormat FormatFromName(const QString& fileName) {
  // Only the two spellings of the writer's own files count: "x.Hex" is binary.
  const QString tail = fileName.right(3);
  if (tail == "HEX" || tail == "hex") return FileFormat::IntelHex;
  // The S-record tools' names differ by the address width they write, and
  // come in every case.
  static const char* const sRecordEndings[] = {".s19", ".s28", ".s37", ".srec", ".mot"};
  const bool sRecords = std::any_of(std::begin(sRecordEndings), std::end(sRecordEndings), [&](const char* ending) {
    return fileName.endsWith(QLatin1String(ending), Qt::CaseInsensitive);
  });
  return sRecords ? FileFormat::SRecord : FileFormat::Binary;
}

QString FormatName(FileFormat format) {
  switch (format) {
    case FileFormat::IntelHex:
      return "Intel Hex";
    case FileFormat::SRecord:
      return "Motorola S-record";
    case FileFormat::Binary:
      break;
  }
  return "Binary";
}

}  // namespace modFunc

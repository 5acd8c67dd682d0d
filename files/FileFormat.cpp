/*
 * Keeps the table of file formats and answers from it which format a name, a word or a dialog
 * filter means. Readers and writers are reached through the function pointers of a row, so a
 * format added with AddFileFormat takes part in the same lookups as the built-in ones. Row order
 * matters: lookups by name or word take the first match. Binary is the fallback for a name and
 * must stay in the table.
 */
#include "files/FileFormat.h"

#include <QFileInfo>
#include <algorithm>

#include "files/BinReader.h"
#include "files/FileWriters.h"
#include "files/FormatSniff.h"
#include "files/HexReader.h"
#include "files/SRecordReader.h"

namespace modFunc {

namespace {

// Only the two spellings of the writer's own files count, with or without a
// dot: "x.Hex" is binary.
bool NamedIntelHex(const QString& fileName) {
  // No dot is needed: "dumphex" counts, and so does a file called just "hex".
  const QString tail = fileName.right(3);
  return tail == "HEX" || tail == "hex";
}

// The table is built on the first call, so it is ready even for a caller that runs during static
// initialization.
std::vector<FileFormatInfo>& Table() {
  // The S-record tools' names differ by the address width they write, and
  // come in every case.
  static std::vector<FileFormatInfo> table{
      {FileFormat::IntelHex, "Intel HEX", "Intel Hex", {"hex"}, "Intel HEX", "hex",
       "Intel HEX for a name ending in \"hex\" or \"HEX\"", NamedIntelHex, ContentIsIntelHex,
       [](const QByteArray& file, int64_t fileOffset, int64_t bufferOffset, int64_t& lastFileAddress) {
         return ReadHexFile(file, fileOffset, bufferOffset, lastFileAddress);
       },
       [](int32_t size, const QString&) { return HexFileText(size); }},
      {FileFormat::Binary, "binary", "Binary", {"bin"}, "Binary", "bin", "", nullptr, nullptr,
       [](const QByteArray& file, int64_t fileOffset, int64_t bufferOffset, int64_t& lastFileAddress) {
         return ReadBinFile(file, fileOffset, bufferOffset, lastFileAddress);
       },
       [](int32_t size, const QString&) { return BinFileBytes(size); }},
      {FileFormat::SRecord, "Motorola S-records", "Motorola S-record", {"s19", "s28", "s37", "srec", "mot"},
       "Motorola S-record", "srec", "S-records for %1", nullptr, ContentIsSRecords,
       [](const QByteArray& file, int64_t fileOffset, int64_t bufferOffset, int64_t& lastFileAddress) {
         return ReadSRecordFile(file, fileOffset, bufferOffset, lastFileAddress);
       },
       SRecordFileText},
  };
  return table;
}

bool NameSelects(const FileFormatInfo& info, const QString& fileName) {
  // A NamedBy rule replaces the extension test. "x.Hex" thus fails for Intel HEX although "hex" is
  // among its extensions, and falls through to binary if no later row claims it.
  if (info.NamedBy) return info.NamedBy(fileName);
  return std::any_of(info.Extensions.begin(), info.Extensions.end(), [&](const QString& extension) {
    return fileName.endsWith("." + extension, Qt::CaseInsensitive);
  });
}

QString Patterns(const FileFormatInfo& info) {
  QStringList patterns;
  for (const QString& extension : info.Extensions) patterns << "*." + extension;
  return patterns.join(' ');
}

// WithFilterExtension finds the chosen format by comparing with this exact text, such as "Binary
// (*.bin)", so the dialogs have to be given the same string.
QString FilterOf(const FileFormatInfo& info) { return info.FilterText + " (" + Patterns(info) + ")"; }

// The formats in the order the file dialogs list them: those whose content
// can be told first, then binary, which any content can be.
std::vector<const FileFormatInfo*> FormatsForDialogs() {
  std::vector<const FileFormatInfo*> formats;
  for (const FileFormatInfo& info : Table())
    if (info.Format != FileFormat::Binary) formats.push_back(&info);
  // Added formats come before binary too, although their rows follow it in the table.
  formats.push_back(&FormatInfo(FileFormat::Binary));
  return formats;
}

}  // namespace

const std::vector<FileFormatInfo>& FileFormats() { return Table(); }

// The fallback calls this function again for binary, which ends because the table has that row;
// without it the recursion would not stop.
const FileFormatInfo& FormatInfo(FileFormat format) {
  const std::vector<FileFormatInfo>& table = Table();
  const auto row =
      std::find_if(table.begin(), table.end(), [&](const FileFormatInfo& info) { return info.Format == format; });
  // Every FileFormat a caller holds came from the table; binary is the
  // format that can take any file should one ever not.
  return row != table.end() ? *row : FormatInfo(FileFormat::Binary);
}

// push_back may move the rows, so references and pointers to rows obtained earlier, from
// FormatInfo for instance, must not be used after this.
void AddFileFormat(const FileFormatInfo& info) { Table().push_back(info); }

FileFormat FormatFromName(const QString& fileName) {
  for (const FileFormatInfo& info : Table())
    if (NameSelects(info, fileName)) return info.Format;
  return FileFormat::Binary;
}

QString FormatName(FileFormat format) { return FormatInfo(format).Label; }

std::optional<FileFormat> FormatOfWord(const QString& word) {
  for (const FileFormatInfo& info : Table())
    if (word.compare(info.Word, Qt::CaseInsensitive) == 0) return info.Format;
  // An unknown word gives nothing, unlike an unknown file name, which gives binary.
  return std::nullopt;
}

QStringList SaveFilters() {
  QStringList filters;
  for (const FileFormatInfo* info : FormatsForDialogs()) filters << FilterOf(*info);
  return filters << "All files (*)";
}

QStringList OpenFilters() {
  QStringList patterns;
  for (const FileFormatInfo* info : FormatsForDialogs()) patterns << Patterns(*info);
  // The combined filter stands first, followed by the same list that saving uses.
  return QStringList{"All supported files (" + patterns.join(' ') + ")"} + SaveFilters();
}

QString WithFilterExtension(const QString& fileName, const QString& filter) {
  // Only the last path component is tested, so a dot in a directory name does not count:
  // "a.b/dump" with the Binary filter becomes "a.b/dump.bin".
  if (QFileInfo(fileName).fileName().contains('.')) return fileName;
  for (const FileFormatInfo& info : Table())
    if (filter == FilterOf(info) && !info.Extensions.isEmpty()) return fileName + "." + info.Extensions.constFirst();
  // "All files (*)" matches no row, so the name is returned unchanged.
  return fileName;
}

}  // namespace modFunc

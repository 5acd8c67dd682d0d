#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/Problem.h"

namespace modFunc {

// A row of the table of file formats. A format added with AddFileFormat
// takes a value of its own beyond these.
enum class FileFormat { IntelHex, Binary, SRecord };

// Everything the program knows about one file format; every reader of a
// format (load, save, compare, convert, the content check, the dialogs and
// the command line) takes it from here.
struct FileFormatInfo {
  FileFormat Format;
  // How prose names it: "Intel HEX", "binary".
  QString Name;
  // The load options' button, and how messages name it: "Intel Hex".
  QString Label;
  // Without the dot; the first is the one Save adds to a name without one.
  QStringList Extensions;
  // The file dialogs' filter, before its patterns: "Intel HEX".
  QString FilterText;
  // The command line's word for it: --format hex.
  QString Word;
  // How the command line's help says a name selects it; %1 stands for the
  // extensions (".s19, .s28 or .mot").
  QString NameRuleText;
  // Whether a file name selects it; nothing: a name ending in one of its
  // extensions after a dot, in any case.
  bool (*NamedBy)(const QString& fileName);
  // Whether a file's content plainly is this format; nothing for the format
  // any content can be, which a name or content nothing else claims is.
  bool (*ContentIs)(QByteArrayView content);
  // Loads the file into Buffer at the load options' offsets; lastFileAddress
  // receives the highest file address of any data byte, loaded or skipped
  // (-1 for a file without one). On an error the buffer is unchanged.
  MaybeProblem (*Read)(const QByteArray& file, int64_t fileOffset, int64_t bufferOffset,
                int64_t& lastFileAddress);
  // Buffer addresses 0 to size - 1 as a file of that name.
  QByteArray (*Write)(int32_t size, const QString& fileName);
};

// The formats in the load options' order.
const std::vector<FileFormatInfo>& FileFormats();
// A format's row.
const FileFormatInfo& FormatInfo(FileFormat format);
// Adds a format after the others; its Format must be a value no row has.
void AddFileFormat(const FileFormatInfo& info);

// The format a file name selects: the first whose name rule it meets, else
// binary. Intel HEX's rule is the load dialog's: the last three characters
// are "HEX" or "hex".
FileFormat FormatFromName(const QString& fileName);

// The format as the load options name it: "Intel Hex", "Motorola S-record",
// "Binary".
QString FormatName(FileFormat format);

// The format of a command-line word, in any case.
std::optional<FileFormat> FormatOfWord(const QString& word);

// The file dialogs' name filters, one per format (those whose content can
// be told first, then binary) and all files; opening starts with every
// supported extension in one.
QStringList OpenFilters();
QStringList SaveFilters();

// fileName with the first extension of the format whose filter was chosen,
// when its own name holds no dot; else fileName as it is.
QString WithFilterExtension(const QString& fileName, const QString& filter);

}  // namespace modFunc

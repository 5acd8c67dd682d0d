#include "files/FileLoad.h"

#include <QFile>
#include <QFileInfo>

#include "app/FileKind.h"
#include "app/OutputFile.h"
#include "app/Problem.h"
#include "app/TextItems.h"
#include "buffer/Buffer.h"
#include "buffer/HexText.h"
#include "files/FormatSniff.h"

namespace modFunc {

namespace {

// Why a path that exists cannot be read as a file, before anything opens it:
// a pipe would block the reader until someone writes to it, a device may
// never end. Nothing for a regular file of a size a load can use.
MaybeProblem NotLoadable(const QFileInfo& info) {
  if (info.isDir()) return Problem{"This is a folder, not a file. Choose a file inside it."};
  if (!info.isFile()) {
    const FileKind kind = KindOfFile(info.absoluteFilePath());
    const QString what = kind == FileKind::Other || kind == FileKind::Missing
                             ? QString("not a regular file")
                             : FileKindName(kind) + ", not a regular file";
    return Problem{"This is " + what + "; only a regular file can be loaded. It was not opened."};
  }
  if (info.size() > MaxLoadFileSize)
    return Problem{QString("The file is %1 bytes long. Files over %2 bytes (64 MiB) are not loaded: the buffer holds"
                           " %3 bytes. It was not read.")
                       .arg(info.size())
                       .arg(MaxLoadFileSize)
                       .arg(BufferSize)};
  return std::nullopt;
}

// A load that would take no byte at all, because the File Address lies above
// the last byte the file holds (lastFileAddress; -1 when it holds none).
Problem NothingToLoad(int64_t fileOffset, int64_t lastFileAddress) {
  const QString where = lastFileAddress < 0
                            ? QString("the file holds no data")
                            : QString("its last byte is at file address %1H").arg(HexPlain(lastFileAddress));
  return Problem{QString("The File Address %1H lies above every byte of the file (%2), so nothing would be loaded.")
                     .arg(HexPlain(fileOffset), where)};
}

// As much of a file as its first records can take up, with room for blank
// lines between them: the look at its content needs no more.
constexpr qint64 ContentLookBytes = 64 * 1024;

}  // namespace

Result<QByteArray> ReadLoadableFile(const QString& fileName) {
  const QFileInfo info(fileName);
  // A missing file is left to the read below, which names the reason.
  if (info.exists())
    if (auto refused = NotLoadable(info)) return *refused;
  // The caller names the file; the reason alone is what a load says.
  Result<QByteArray> content = ReadWholeFile(fileName);
  if (!content) return Problem{content.Fault().text};
  return content;
}

MaybeProblem LoadFileIntoBuffer(const QString& fileName, FileFormat format, int64_t fileOffset,
                                int64_t bufferOffset, int64_t* highestAddress) {
  const Result<QByteArray> content = ReadLoadableFile(fileName);
  if (!content) return content.Fault();
  return LoadContentIntoBuffer(*content, format, fileOffset, bufferOffset, highestAddress);
}

MaybeProblem LoadContentIntoBuffer(const QByteArray& content, FileFormat format, int64_t fileOffset,
                                   int64_t bufferOffset, int64_t* highestAddress) {
  // The highest file address holding data, loaded or skipped; only the
  // highest of all can tell where the loaded bytes end, since every byte at
  // or above the File Address is loaded.
  int64_t lastFileAddress = -1;
  if (auto error = FormatInfo(format).Read(content, fileOffset, bufferOffset, lastFileAddress)) return error;
  // Every data byte lay below the File Address, so the buffer took none.
  if (fileOffset > 0 && lastFileAddress < fileOffset) return NothingToLoad(fileOffset, lastFileAddress);
  if (highestAddress) *highestAddress = lastFileAddress < fileOffset ? -1 : lastFileAddress + bufferOffset;
  return std::nullopt;
}

QString DataBeyondDeviceText(int64_t highestAddress, const QString& deviceName, int32_t size) {
  const QString highest = Hex4(int32_t(highestAddress));
  if (size <= 0) return QString("holds data up to %1H; the %2 holds no byte").arg(highest, deviceName);
  return QString("holds data up to %1H; the %2 ends at %3H").arg(highest, deviceName, Hex4(size - 1));
}

std::optional<FileFormat> ContentMismatch(const QString& fileName, FileFormat chosen) {
  const QFileInfo info(fileName);
  if (!info.exists() || NotLoadable(info)) return std::nullopt;
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const FileFormat shown = FormatFromContent(file.read(ContentLookBytes));
  // Binary is what a content that shows no format is taken for.
  if (shown == chosen || shown == FileFormat::Binary) return std::nullopt;
  return shown;
}

MaybeProblem SaveBufferToFile(const QString& fileName, FileFormat format, int32_t size) {
  return ReplaceFile(fileName, FormatInfo(format).Write(size, fileName));
}

}  // namespace modFunc

#include "files/FileLoad.h"

#include <QFile>
#include <QFileInfo>

#include "app/FileKind.h"
#include "app/OutputFile.h"
#include "app/TextItems.h"
#include "buffer/Buffer.h"
#include "buffer/HexText.h"
#include "files/BinReader.h"
#include "files/FileWriters.h"
#include "files/FormatSniff.h"
#include "files/HexReader.h"
#include "files/SRecordReader.h"

namespace modFunc {

namespace {

// Why a path that exists cannot be read as a file, before anything opens it:
// a pipe would block the reader until someone writes to it, a device may
// never end. Empty for a regular file of a size a load can use.
QString NotLoadableReason(const QFileInfo& info) {
  if (info.isDir()) return "This is a folder, not a file. Choose a file inside it.";
  if (!info.isFile()) {
    const FileKind kind = KindOfFile(info.absoluteFilePath());
    const QString what = kind == FileKind::Other || kind == FileKind::Missing
                             ? QString("not a regular file")
                             : FileKindName(kind) + ", not a regular file";
    return "This is " + what + "; only a regular file can be loaded. It was not opened.";
  }
  if (info.size() > MaxLoadFileSize)
    return QString("The file is %1 bytes long. Files over %2 bytes (64 MiB) are not loaded: the buffer holds %3"
                   " bytes. It was not read.")
        .arg(info.size())
        .arg(MaxLoadFileSize)
        .arg(BufferSize);
  return {};
}

// A load that would take no byte at all, because the File Address lies above
// the last byte the file holds (lastFileAddress; -1 when it holds none).
LoadError NothingToLoad(int64_t fileOffset, int64_t lastFileAddress) {
  const QString where = lastFileAddress < 0
                            ? QString("the file holds no data")
                            : QString("its last byte is at file address %1H").arg(HexPlain(lastFileAddress));
  return LoadError{0, QString("The File Address %1H lies above every byte of the file (%2), so nothing would be"
                              " loaded.")
                          .arg(HexPlain(fileOffset), where)};
}

// As much of a file as its first records can take up, with room for blank
// lines between them: the look at its content needs no more.
constexpr qint64 ContentLookBytes = 64 * 1024;

}  // namespace

std::optional<LoadError> LoadFileIntoBuffer(const QString& fileName, FileFormat format, int64_t fileOffset,
                                            int64_t bufferOffset, int64_t* highestAddress) {
  const QFileInfo info(fileName);
  // A missing file is left to the read below, which names the reason.
  if (info.exists())
    if (const QString reason = NotLoadableReason(info); !reason.isEmpty()) return LoadError{0, reason};
  QByteArray content;
  try {
    content = ReadWholeFile(fileName);
  } catch (const FileError& e) {
    return LoadError{0, e.problem};
  }
  return LoadContentIntoBuffer(content, format, fileOffset, bufferOffset, highestAddress);
}

std::optional<LoadError> LoadContentIntoBuffer(const QByteArray& content, FileFormat format, int64_t fileOffset,
                                               int64_t bufferOffset, int64_t* highestAddress) {
  // The highest file address holding data, loaded or skipped; only the
  // highest of all can tell where the loaded bytes end, since every byte at
  // or above the File Address is loaded.
  int64_t lastFileAddress = content.size() - 1;
  std::optional<LoadError> error;
  if (format == FileFormat::Binary) {
    if (fileOffset > 0 && fileOffset >= content.size()) return NothingToLoad(fileOffset, content.size() - 1);
    error = ReadBinFile(content, fileOffset, bufferOffset);
  } else {
    error = format == FileFormat::IntelHex ? ReadHexFile(content, fileOffset, bufferOffset, lastFileAddress)
                                           : ReadSRecordFile(content, fileOffset, bufferOffset, lastFileAddress);
    // Every data byte lay below the File Address, so the buffer took none.
    if (!error && fileOffset > 0 && lastFileAddress < fileOffset) return NothingToLoad(fileOffset, lastFileAddress);
  }
  if (error) return error;
  if (highestAddress) *highestAddress = lastFileAddress < fileOffset ? -1 : lastFileAddress + bufferOffset;
  return std::nullopt;
}

QString DataBeyondDeviceText(int64_t highestAddress, const QString& deviceName, int32_t size) {
  if (size <= 0) return QString("holds data up to %1H; the %2 holds no byte").arg(Hex4(int32_t(highestAddress)), deviceName);
  return QString("holds data up to %1H; the %2 ends at %3H").arg(Hex4(int32_t(highestAddress)), deviceName, Hex4(size - 1));
}

FileFormat FormatOfContent(QByteArrayView content) {
  switch (FormatFromContent(content.first(std::min<qsizetype>(content.size(), ContentLookBytes)))) {
    case ContentFormat::IntelHex:
      return FileFormat::IntelHex;
    case ContentFormat::SRecord:
      return FileFormat::SRecord;
    case ContentFormat::Binary:
      break;
  }
  return FileFormat::Binary;
}

std::optional<FileFormat> ContentMismatch(const QString& fileName, FileFormat chosen) {
  const QFileInfo info(fileName);
  if (!info.exists() || !NotLoadableReason(info).isEmpty()) return std::nullopt;
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const FileFormat shown = FormatOfContent(file.read(ContentLookBytes));
  // Content that shows no record format says nothing against the choice.
  if (shown == chosen || shown == FileFormat::Binary) return std::nullopt;
  return shown;
}

QByteArray BufferFileContent(FileFormat format, int32_t size, const QString& fileName) {
  return format == FileFormat::IntelHex ? HexFileText(size)
         : format == FileFormat::SRecord ? SRecordFileText(size, fileName)
                                         : BinFileBytes(size);
}

std::optional<QString> SaveBufferToFile(const QString& fileName, FileFormat format, int32_t size) {
  try {
    ReplaceFile(fileName, BufferFileContent(format, size, fileName));
  } catch (const FileError& e) {
    return e.Message();
  }
  return std::nullopt;
}

}  // namespace modFunc

#pragma once
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>

#include "files/FileFormat.h"
#include "app/Problem.h"

namespace modFunc {

// No file larger than this is read. It lies far above any file the 70,001
// bytes of the buffer are loaded from, so that a wrong choice (a disk image,
// a log) is refused before it fills the memory.
constexpr int64_t MaxLoadFileSize = int64_t(64) * 1024 * 1024;

// Reads the file and loads it into Buffer with the reader of its format and
// the load options. Anything that is not a regular file of a size the buffer
// could hold in that format is refused before it is read (a pipe is never
// opened). A file offset above every byte of the file is an error too, since
// nothing would be loaded. On any error the buffer is unchanged. When it
// loads, highestAddress (if given) receives the highest buffer address a
// byte of the file went to, -1 when it held no data at all.
MaybeProblem LoadFileIntoBuffer(const QString& fileName, FileFormat format, int64_t fileOffset,
                                int64_t bufferOffset, int64_t* highestAddress = nullptr);
// The file's bytes, read as LoadFileIntoBuffer reads them, with the same refusals.
Result<QByteArray> ReadLoadableFile(const QString& fileName);
// The same for a file's content already read (standard input, or ReadLoadableFile's).
MaybeProblem LoadContentIntoBuffer(const QByteArray& content, FileFormat format, int64_t fileOffset,
                                   int64_t bufferOffset, int64_t* highestAddress = nullptr);

// "holds data up to 1FFFH; the AT89C51 ends at 0FFFH": what is said of a
// file that holds data beyond the chip's last address.
QString DataBeyondDeviceText(int64_t highestAddress, const QString& deviceName, int32_t size);

// The format the file's content plainly shows when it is not the one chosen:
// its first lines are Intel HEX records or S-records and another format was
// chosen, so loading it that way would fill the buffer with garbage or fail.
// Nothing when the content agrees with the choice, shows no record format,
// or cannot be looked at (the load then says why).
std::optional<FileFormat> ContentMismatch(const QString& fileName, FileFormat chosen);

// Writes Buffer addresses 0 to size - 1 in the format, atomically: on any
// error (the problem names the file) an existing file of that name is left
// as it was.
MaybeProblem SaveBufferToFile(const QString& fileName, FileFormat format, int32_t size);

}  // namespace modFunc

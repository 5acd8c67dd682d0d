#pragma once
#include <QString>
#include <cstdint>
#include <optional>

#include "files/LoadError.h"

namespace modFunc {

enum class FileFormat { IntelHex, Binary };

// The format a file name selects by the load dialog's rule: a name whose
// last three characters are "HEX" or "hex" is Intel HEX, any other binary.
FileFormat FormatFromName(const QString& fileName);

// No file larger than this is read. It lies far above any file the 70,001
// bytes of the buffer are loaded from, so that a wrong choice (a disk image,
// a log) is refused before it fills the memory.
constexpr int64_t MaxLoadFileSize = int64_t(64) * 1024 * 1024;

// Reads the file and loads it into Buffer with the reader of its format and
// the load options. Anything that is not a regular file of a size the buffer
// could hold in that format is refused before it is read (a pipe is never
// opened). A file offset above every byte of the file is an error too, since
// nothing would be loaded. On any error the buffer is unchanged.
std::optional<LoadError> LoadFileIntoBuffer(const QString& fileName, FileFormat format, int64_t fileOffset,
                                            int64_t bufferOffset);

// Writes Buffer addresses 0 to size - 1 in the format, atomically: on any
// error (returned in words a user can act on) an existing file of that name
// is left as it was.
std::optional<QString> SaveBufferToFile(const QString& fileName, FileFormat format, int32_t size);

}  // namespace modFunc

/*
 * Defines the shared load options, which start as binary with both offsets zero.
 */
#include "files/LoadOptions.h"

namespace modFunc {

FileFormat FileType = FileFormat::Binary;
bool FileIsHex = false;
bool FileCancelled = false;
int64_t FileOffset = 0;
int64_t BufferOffset = 0;

void SetFileType(FileFormat format) {
  FileType = format;
  FileIsHex = format == FileFormat::IntelHex;
}

}  // namespace modFunc

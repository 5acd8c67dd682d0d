#pragma once
#include <cstdint>

#include "files/FileFormat.h"

// The choices of the load options dialog, shared by File > Load, File > Save
// and Buffer > Compare with File.
namespace modFunc {

// The file type chosen; FileIsHex is true exactly when it is Intel HEX.
extern FileFormat FileType;
extern bool FileIsHex;
extern bool FileCancelled;
// The lowest file address loaded, and what is added to a file address to give
// its buffer address. Wider than the addresses themselves so that any entry
// of the dialog's boxes keeps its value instead of wrapping onto the buffer.
extern int64_t FileOffset;
extern int64_t BufferOffset;

// Sets FileType and FileIsHex together.
void SetFileType(FileFormat format);

}  // namespace modFunc

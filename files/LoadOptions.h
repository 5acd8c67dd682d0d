#pragma once
#include <cstdint>

// The choices of the load options dialog, shared by File > Load and File > Save.
namespace modFunc {

extern bool FileIsHex;
extern bool FileCancelled;
// The lowest file address loaded, and what is added to a file address to give
// its buffer address. Wider than the addresses themselves so that any entry
// of the dialog's boxes keeps its value instead of wrapping onto the buffer.
extern int64_t FileOffset;
extern int64_t BufferOffset;

}  // namespace modFunc

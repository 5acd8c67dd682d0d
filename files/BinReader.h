#pragma once
#include <QByteArray>
#include <cstdint>
#include <optional>

#include "app/Problem.h"

namespace modFunc {

// Loads a raw binary file into Buffer: the byte at file offset f, for every
// f >= fileOffset, goes to buffer address f + bufferOffset. A file that does
// not fit is refused whole and the buffer is left as it was.
MaybeProblem ReadBinFile(const QByteArray& file, int64_t fileOffset, int64_t bufferOffset);
// The same; lastFileAddress receives the file address of its last byte (-1
// for an empty file), as the record readers give theirs.
MaybeProblem ReadBinFile(const QByteArray& file, int64_t fileOffset, int64_t bufferOffset,
                         int64_t& lastFileAddress);

}  // namespace modFunc

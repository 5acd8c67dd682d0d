#pragma once
#include <QByteArray>
#include <cstdint>
#include <optional>

#include "files/LoadError.h"

namespace modFunc {

// Loads an Intel HEX file into Buffer: a data byte at file address f is
// loaded when f >= fileOffset, at buffer address f + bufferOffset. Extended
// segment (02) and linear (04) address records set the upper address of the
// records after them, start addresses (03, 05) are checked and skipped, and
// an end record (01) ends the file. Every line is checked before Buffer is
// changed, so on any fault the buffer is left exactly as it was.
std::optional<LoadError> ReadHexFile(const QByteArray& file, int64_t fileOffset, int64_t bufferOffset);
// The same; when the file loads, lastFileAddress receives the highest file
// address of any data byte, loaded or skipped (-1 for a file without one).
std::optional<LoadError> ReadHexFile(const QByteArray& file, int64_t fileOffset, int64_t bufferOffset,
                                     int64_t& lastFileAddress);

}  // namespace modFunc

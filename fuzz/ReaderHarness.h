#pragma once
// What the reader harnesses share: the load offsets picked by an input's
// first byte (the everyday ones, the edges of the buffer, and values no
// dialog would give), a known buffer to compare a refused load against, and
// the means to repair mutated record lines in place.
#include <QByteArray>

#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "buffer/Buffer.h"
#include "buffer/HexText.h"
#include "files/RecordLines.h"

struct LoadOffsets {
  int64_t file;
  int64_t buffer;
};

inline const LoadOffsets& PickLoadOffsets(uint8_t choice) {
  static const LoadOffsets choices[] = {
      {0, 0},
      {0x100, 0},
      {0, 0x8000},
      {0, modFunc::BufferLastAddress},
      {0x10000, -0x10000},
      {-5, 3},
      {0, -1},
      {modFunc::LeadingHexOverflow, modFunc::LeadingHexOverflow},
  };
  return choices[choice % std::size(choices)];
}

inline std::array<uint8_t, modFunc::BufferSize> BufferBefore;

// Fills the buffer with a pattern no file is asked to hold and remembers it.
inline void PrepareBuffer() {
  modFunc::Buffer.fill(0xA5);
  BufferBefore = modFunc::Buffer;
}

inline bool BufferUnchanged(int64_t from = 0, int64_t to = modFunc::BufferSize) {
  return std::memcmp(modFunc::Buffer.data() + from, BufferBefore.data() + from, size_t(to - from)) == 0;
}

inline uint8_t HexByteAt(const char* at) {
  return uint8_t(modFunc::HexDigitValue(at[0]) * 16 + modFunc::HexDigitValue(at[1]));
}

inline void PutHexByte(char* at, uint8_t value) {
  static const char digits[] = "0123456789ABCDEF";
  at[0] = digits[value >> 4];
  at[1] = digits[value & 15];
}

inline bool AllHexDigits(const char* from, const char* to) {
  for (; from < to; ++from)
    if (modFunc::HexDigitValue(*from) < 0) return false;
  return true;
}

// Hands every record line, as the readers see it, to repair(text, length)
// to be changed in place.
template <typename Repair>
void ForEachRecordLine(QByteArray& file, Repair repair) {
  char* text = file.data();  // detached once, before the lines look at it
  for (modFunc::RecordLines lines(file); lines.Next();)
    repair(text + (lines.Text().data() - text), lines.Text().size());
}

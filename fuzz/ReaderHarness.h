#pragma once
// What the reader harnesses share: the load offsets picked by an input's
// first byte (the everyday ones, the edges of the buffer, and values no
// dialog would give), a known buffer to compare a refused load against, and
// the means to repair mutated record lines in place.
#include <QByteArray>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "app/Problem.h"
#include "buffer/Buffer.h"
#include "buffer/HexText.h"
#include "files/FileFormat.h"
#include "files/FormatSniff.h"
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

// One input for a record reader: the first byte picks the load offsets (bits
// 0-2), whether the records are repaired first (bit 3) and whether a file
// that loads is written out for a 4K device and read back (bit 7). The reader
// and writer are the format's own from the table of formats. A refused file
// names its line and reason and leaves every byte alone; a file that loads
// is one the sniffer calls the reader's format, unless it holds no record at
// all.
template <typename Repair>
int RunRecordReader(const uint8_t* data, size_t size, modFunc::FileFormat format, Repair repair) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  QByteArray file(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  if (mode & 0x08) repair(file);
  const LoadOffsets& offsets = PickLoadOffsets(mode);
  const modFunc::FileFormatInfo& info = modFunc::FormatInfo(format);
  int64_t lastFileAddress = -1;

  PrepareBuffer();
  const MaybeProblem error = info.Read(file, offsets.file, offsets.buffer, lastFileAddress);
  if (error) {
    if (error->line <= 0 || error->text.isEmpty() || !BufferUnchanged()) std::abort();
    return 0;
  }
  if (modFunc::RecordLines(file).Next() && modFunc::FormatFromContent(file) != format) std::abort();
  if (mode & 0x80) {
    BufferBefore = modFunc::Buffer;
    const QByteArray saved = info.Write(0x1000, "fuzz." + info.Extensions.value(0));
    modFunc::Buffer.fill(0x00);
    if (info.Read(saved, 0, 0, lastFileAddress) || !BufferUnchanged(0, 0x1000)) std::abort();
  }
  return 0;
}

/*
 * Holds the chip's bytes in memory and keeps the dump file in step with them. Erase and Write end
 * in Changed, which saves the whole image and only prints a failure to stderr, so a failed dump
 * does not undo the change. Load goes through Write, so it follows the same rules for stuck cells.
 */
#include "sim/Chip.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace sim {

Chip::Chip(long size, std::map<long, uint8_t> stuck, std::string dumpPath, bool flash)
    : bytes(static_cast<size_t>(size), 0xFF), stuck(std::move(stuck)), dumpPath(std::move(dumpPath)), flash(flash) {
  // The index is not checked here: the caller must pass only stuck addresses from 0 to size - 1.
  for (const auto& [address, value] : this->stuck) bytes[static_cast<size_t>(address)] = value;
}

bool Chip::Load(const std::string& path, std::string& error) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  // One byte of room beyond the chip: for a 256-byte chip, a read of 257 bytes proves the file too
  // large.
  std::vector<uint8_t> image(bytes.size() + 1);
  const size_t got = std::fread(image.data(), 1, image.size(), file);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    error = "cannot read " + path;
    return false;
  }
  if (got > bytes.size()) {
    error = path + " is larger than the chip (" + std::to_string(bytes.size()) + " bytes)";
    return false;
  }
  image.resize(got);
  // Loaded at start, onto the erased chip: a flash chip takes it unchanged.
  Write(0, image);
  return true;
}

bool Chip::Save(std::string& error) const {
  if (dumpPath.empty()) return true;
  const std::string temporary = dumpPath + ".part";
  FILE* file = std::fopen(temporary.c_str(), "wb");
  bool ok = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Buffered bytes may reach the disk only at fclose, so its result decides too, before the rename
  // replaces the last good dump.
  if (file && std::fclose(file) != 0) ok = false;
  if (ok && std::rename(temporary.c_str(), dumpPath.c_str()) == 0) return true;
  error = "cannot write " + dumpPath + ": " + std::strerror(errno);
  std::remove(temporary.c_str());
  return false;
}

uint8_t Chip::At(long address) const {
  if (address < 0 || address >= Size()) return 0xFF;
  return bytes[static_cast<size_t>(address)];
}

void Chip::Erase() {
  bytes.assign(bytes.size(), 0xFF);
  for (const auto& [address, value] : stuck) bytes[static_cast<size_t>(address)] = value;
  locked = false;
  Changed();
}

void Chip::Write(long address, const std::vector<uint8_t>& data) {
  for (size_t i = 0; i < data.size(); ++i) {
    const long at = address + static_cast<long>(i);
    if (at < 0 || at >= Size() || stuck.count(at) != 0) continue;
    uint8_t& cell = bytes[static_cast<size_t>(at)];
    // A flash cell holding 0xF0 that is programmed with 0x3C ends as 0x30.
    cell = flash ? cell & data[i] : data[i];
  }
  Changed();
}

void Chip::Changed() {
  std::string error;
  if (!Save(error)) std::fprintf(stderr, "quorven-sim: %s\n", error.c_str());
}

}  // namespace sim

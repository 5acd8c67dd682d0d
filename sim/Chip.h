#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sim {

// The chip in the socket: its bytes, the stuck cells that ignore erase and
// program, and the lock. With a dump path every change is written out at once,
// so whoever reads the dump after an answer sees the chip the answer reports.
class Chip {
public:
  // flash: programming can only clear bits until the next erase, like flash
  // and EPROM cells.
  Chip(long size, std::map<long, uint8_t> stuck, std::string dumpPath, bool flash);

  bool Load(const std::string& path, std::string& error);
  // Writes the image to the dump path (if any); false with a message.
  bool Save(std::string& error) const;

  long Size() const { return static_cast<long>(bytes.size()); }
  // Addresses outside the chip read 0xFF.
  uint8_t At(long address) const;
  void Erase();
  // Programs the bytes (on a flash chip each becomes old AND new); bytes
  // that fall outside the chip are dropped.
  void Write(long address, const std::vector<uint8_t>& data);
  void Lock() { locked = true; }
  bool Locked() const { return locked; }

private:
  void Changed();

  std::vector<uint8_t> bytes;
  std::map<long, uint8_t> stuck;
  std::string dumpPath;
  bool flash;
  bool locked = false;
};

}  // namespace sim

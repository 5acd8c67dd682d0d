#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// The unit's end of the cable: a pseudo-terminal whose other end the program
// opens. The unit keeps a descriptor of that other end too, so the program can
// close and reopen the port as often as it likes without the master seeing a
// hang-up; only HangUp takes the line away.
class Line {
public:
  explicit Line(std::string linkPath) : linkPath(std::move(linkPath)) {}
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;
  ~Line();

  // Waiting: bytes put into the port before its name is published, so the
  // program finds them there however soon it opens the port.
  bool Open(const std::vector<uint8_t>& waiting, std::string& error);
  void HangUp();
  bool IsOpen() const { return master >= 0; }
  int Descriptor() const { return master; }
  const std::string& DevicePath() const { return devicePath; }
  void RemoveLink() const;

  // Non-blocking; both return how many bytes moved (0 when none could).
  // A failure other than "try again" sets failed.
  size_t Read(uint8_t* data, size_t max, bool& failed);
  size_t Write(const uint8_t* data, size_t count, bool& failed);
  // Bytes sent that the program has not taken out of the port yet.
  int Untaken() const;

private:
  std::string linkPath;
  std::string devicePath;
  int master = -1;
  int keptSlave = -1;
};

}  // namespace sim

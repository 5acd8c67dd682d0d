#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// One line of upper-case hex pairs per received frame. Each line goes out in
// one append, so a reader never sees half a line and can empty the file
// while the unit runs.
class FrameLog {
public:
  FrameLog() = default;
  FrameLog(const FrameLog&) = delete;
  FrameLog& operator=(const FrameLog&) = delete;
  ~FrameLog();

  // Without a path the log stays off.
  bool Open(const std::string& path, std::string& error);
  void Record(const std::vector<uint8_t>& bytes);

private:
  int fd = -1;
};

}  // namespace sim

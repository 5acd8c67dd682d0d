/*
 * Appends each received byte run to a log file as one line of hex text, built in memory first so
 * that a single write call carries it.
 */
#include "sim/FrameLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace sim {

FrameLog::~FrameLog() {
  if (fd >= 0) ::close(fd);
}

bool FrameLog::Open(const std::string& path, std::string& error) {
  if (path.empty()) return true;
  // The file starts empty on each Open. Append mode makes each write go to the current end, so
  // after a reader empties the file the next line lands at its start.
  fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
  if (fd >= 0) return true;
  error = "cannot open " + path + ": " + std::strerror(errno);
  return false;
}

void FrameLog::Record(const std::vector<uint8_t>& bytes) {
  if (fd < 0) return;
  static const char digits[] = "0123456789ABCDEF";
  std::string line;
  line.reserve(bytes.size() * 3);
  for (const uint8_t b : bytes) {
    if (!line.empty()) line += ' ';
    line += digits[b >> 4];
    line += digits[b & 0x0F];
  }
  line += '\n';
  if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
    std::fprintf(stderr, "quorven-sim: log write failed: %s\n", std::strerror(errno));
}

}  // namespace sim

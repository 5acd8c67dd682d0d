/*
 * Creates the pseudo-terminal, publishes its device under the link path and moves bytes through
 * the master side without blocking. Open first drops any earlier line, and each of its failures
 * after openpty goes through HangUp, so no descriptor or link is left behind.
 */
#include "sim/Line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

Line::~Line() {
  HangUp();
}

bool Line::Open(const std::vector<uint8_t>& waiting, std::string& error) {
  HangUp();
  int m = -1, s = -1;
  if (::openpty(&m, &s, nullptr, nullptr, nullptr) != 0) {
    error = std::string("openpty failed: ") + std::strerror(errno);
    return false;
  }
  master = m;
  keptSlave = s;
  // Raw before anyone can open the device: no echo, no line editing, no
  // translation of the bytes the program writes before its own setup.
  termios settings{};
  char name[128] = {};
  bool ok = ::tcgetattr(s, &settings) == 0;
  if (ok) {
    ::cfmakeraw(&settings);
    ok = ::tcsetattr(s, TCSANOW, &settings) == 0 && ::ttyname_r(s, name, sizeof name) == 0 &&
         ::fcntl(m, F_SETFL, ::fcntl(m, F_GETFL) | O_NONBLOCK) == 0 && ::fcntl(m, F_SETFD, FD_CLOEXEC) == 0 &&
         ::fcntl(s, F_SETFD, FD_CLOEXEC) == 0;
  }
  if (!ok) {
    // The message is built before HangUp, whose close and unlink calls may change errno.
    error = std::string("cannot set up the pty: ") + std::strerror(errno);
    HangUp();
    return false;
  }
  devicePath = name;
  bool failed = false;
  // The master is already non-blocking, so a short write means the port cannot hold all the bytes,
  // and Open fails.
  if (Write(waiting.data(), waiting.size(), failed) != waiting.size()) {
    error = std::string("cannot put the waiting bytes into the pty: ") + std::strerror(errno);
    HangUp();
    return false;
  }
  if (linkPath.empty()) return true;
  const std::string temporary = linkPath + ".new";
  ::unlink(temporary.c_str());
  // Renaming a finished link over the old one means that the path never goes missing while it is
  // switched to the new device.
  if (::symlink(devicePath.c_str(), temporary.c_str()) == 0 && ::rename(temporary.c_str(), linkPath.c_str()) == 0)
    return true;
  error = "cannot link " + linkPath + ": " + std::strerror(errno);
  ::unlink(temporary.c_str());
  HangUp();
  return false;
}

void Line::HangUp() {
  if (master >= 0) ::close(master);
  if (keptSlave >= 0) ::close(keptSlave);
  // With both at -1 a repeated call closes nothing twice; Open and the destructor rely on this.
  master = keptSlave = -1;
  RemoveLink();
}

void Line::RemoveLink() const {
  if (!linkPath.empty()) ::unlink(linkPath.c_str());
}

size_t Line::Read(uint8_t* data, size_t max, bool& failed) {
  failed = false;
  if (master < 0 || max == 0) return 0;
  const ssize_t got = ::read(master, data, max);
  if (got > 0) return static_cast<size_t>(got);
  // A read of 0 bytes counts as a failure, while EAGAIN only means that nothing has arrived yet.
  failed = got == 0 || (errno != EAGAIN && errno != EINTR);
  return 0;
}

size_t Line::Write(const uint8_t* data, size_t count, bool& failed) {
  failed = false;
  if (master < 0 || count == 0) return 0;
  const ssize_t put = ::write(master, data, count);
  if (put >= 0) return static_cast<size_t>(put);
  failed = errno != EAGAIN && errno != EINTR;
  return 0;
}

int Line::Untaken() const {
  int waiting = 0;
  // Asked on the slave side, because the bytes sent through the master queue there until the
  // program reads them.
  if (keptSlave < 0 || ::ioctl(keptSlave, TIOCINQ, &waiting) != 0) return 0;
  return waiting;
}

}  // namespace sim

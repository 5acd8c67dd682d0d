#pragma once
#include "sim/Clock.h"

#include <algorithm>
#include <cstddef>

namespace sim {

// Times bytes like a UART at a given baud rate, 10 bits a byte: within a run
// byte k is complete one byte time after byte k-1, and a new run never
// overlaps the last byte of the one before. Off (baud 0) it lets everything
// through at once.
class Pacer {
public:
  explicit Pacer(long baud)
      : byteTime(baud > 0 ? std::chrono::nanoseconds(10'000'000'000LL / baud) : Clock::duration::zero()) {}

  bool On() const { return byteTime > Clock::duration::zero(); }
  bool Running() const { return running; }
  void Begin(TimePoint start) {
    due = std::max(start, lineFree) + byteTime;
    running = true;
  }
  void Stop() { running = false; }
  // How many bytes of the run are complete by now.
  size_t Due(TimePoint now) const {
    if (!On()) return static_cast<size_t>(-1);
    return now < due ? 0 : 1 + static_cast<size_t>((now - due) / byteTime);
  }
  void Passed(size_t count) {
    if (!On() || count == 0) return;
    due += byteTime * static_cast<long>(count);
    lineFree = due - byteTime;
  }
  TimePoint NextDue() const { return due; }
  // When the next count bytes of the run are complete.
  TimePoint DueAt(size_t count) const { return due + byteTime * static_cast<long>(count > 0 ? count - 1 : 0); }

private:
  Clock::duration byteTime;
  TimePoint due{};
  TimePoint lineFree{};
  bool running = false;
};

}  // namespace sim

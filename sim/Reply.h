#pragma once
#include <cstdint>
#include <vector>

namespace sim {

// A piece of an answer. It goes out delayMs after the piece before it has
// gone out, or, with afterTaken, delayMs after the program has taken
// everything sent so far out of the port.
struct Segment {
  std::vector<uint8_t> bytes;
  int delayMs = 0;
  bool afterTaken = false;
};

// Empty: the unit does not answer.
using Reply = std::vector<Segment>;

}  // namespace sim

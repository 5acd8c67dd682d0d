/*
 * Collects input in pending and moves bytes that cannot start a frame to discarded. Next must be
 * called until it yields nothing, since one Append can complete several frames; DropIdle empties
 * both buffers once input has paused long enough.
 */
#include "sim/FrameReader.h"

namespace sim {

void FrameReader::Append(const uint8_t* data, size_t count, TimePoint now) {
  pending.insert(pending.end(), data, data + count);
  if (count > 0) lastInput = now;
}

std::optional<Received> FrameReader::Next() {
  while (pending.size() >= 4) {
    const uint32_t length = (uint32_t(pending[0]) << 24) | (uint32_t(pending[1]) << 16) |
                            (uint32_t(pending[2]) << 8) | uint32_t(pending[3]);
    if (length == 0 || length > MaxPayload) {
      discarded.push_back(pending.front());
      pending.erase(pending.begin());
      continue;
    }
    // The thrown-away run goes out before the frame behind it. Input 41 00 00 00 01 49 first
    // yields 41, and the next call yields the remaining five bytes as a frame.
    if (!discarded.empty()) {
      Received thrownAway{std::move(discarded), false};
      discarded.clear();
      return thrownAway;
    }
    if (pending.size() < 4 + length) return std::nullopt;
    Received frame{std::vector<uint8_t>(pending.begin(), pending.begin() + 4 + length), true};
    pending.erase(pending.begin(), pending.begin() + 4 + length);
    return frame;
  }
  return std::nullopt;
}

std::optional<TimePoint> FrameReader::DropTime() const {
  if (pending.empty() && discarded.empty()) return std::nullopt;
  return lastInput + IdleDrop;
}

std::optional<Received> FrameReader::DropIdle(TimePoint now) {
  const auto due = DropTime();
  if (!due || now < *due) return std::nullopt;
  Received thrownAway{std::move(discarded), false};
  thrownAway.bytes.insert(thrownAway.bytes.end(), pending.begin(), pending.end());
  Reset();
  return thrownAway;
}

void FrameReader::Reset() {
  pending.clear();
  discarded.clear();
}

}  // namespace sim

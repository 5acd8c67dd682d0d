#pragma once
#include "sim/Clock.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace sim {

// What the input stream yields: a whole frame, or bytes thrown away while
// looking for the start of one.
struct Received {
  std::vector<uint8_t> bytes;
  bool isFrame = false;
};

// Cuts the byte stream from the program into frames, whatever pieces it
// arrives in. A length that no command can have (0 or above MaxPayload) cannot
// start a frame, so the search moves on one byte; a partial frame that stops
// growing for IdleDrop is thrown away, so one lost byte cannot swallow the
// frames after it.
class FrameReader {
public:
  static constexpr uint32_t MaxPayload = 300;
  static constexpr Millis IdleDrop{1000};

  void Append(const uint8_t* data, size_t count, TimePoint now);
  // Next frame or run of thrown-away bytes, if one is complete.
  std::optional<Received> Next();
  // When the partial input gets thrown away, if there is any.
  std::optional<TimePoint> DropTime() const;
  // The partial input as thrown-away bytes, once DropTime has passed.
  std::optional<Received> DropIdle(TimePoint now);
  void Reset();

private:
  std::vector<uint8_t> pending;
  std::vector<uint8_t> discarded;
  TimePoint lastInput{};
};

}  // namespace sim

#pragma once
#include "sim/Clock.h"
#include "sim/Line.h"
#include "sim/Pacer.h"
#include "sim/Reply.h"

#include <algorithm>
#include <deque>
#include <optional>

namespace sim {

// Answers on their way out, in the order of their frames: each segment waits
// for the one before, then for its own condition (a delay, or the program
// having taken what was sent), then leaves as fast as the pacer lets it.
class ReplyQueue {
public:
  // How often to look whether the program has taken its bytes, how long to
  // give it after it has (it may still be inside the read that took them;
  // and on a busy machine the bytes just written may take as long to show in
  // the port at all), and how long to wait for a program that does not read
  // at all.
  static constexpr Millis TakenPoll{2};
  static constexpr Millis TakenSettle{30};
  static constexpr Millis TakenPatience{1000};

  // burst: paced bytes leave that many at a time.
  ReplyQueue(long baud, int burst) : pacer(baud), burst(static_cast<size_t>(std::max(1, burst))) {}

  void Add(Reply reply, TimePoint now);
  // Writes what is due; false when the line failed.
  bool Pump(Line& line, TimePoint now);
  // When Pump has more to do, if a time says so; WantsWritable: when the
  // port has room again.
  std::optional<TimePoint> WakeTime() const { return wake; }
  bool WantsWritable() const { return blocked; }
  void Clear();

private:
  std::deque<Segment> segments;
  size_t sent = 0;
  TimePoint headSince{};
  std::optional<TimePoint> readyAt;
  std::optional<TimePoint> wake;
  bool blocked = false;
  // The program left bytes untaken for TakenPatience: later segments stop
  // waiting for it until it takes everything again.
  bool notReading = false;
  Pacer pacer;
  size_t burst;
};

}  // namespace sim

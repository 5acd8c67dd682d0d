#include "sim/ReplyQueue.h"

#include <algorithm>

namespace sim {

void ReplyQueue::Add(Reply reply, TimePoint now) {
  if (segments.empty()) {
    headSince = now;
    readyAt.reset();
  }
  for (Segment& segment : reply)
    if (!segment.bytes.empty()) segments.push_back(std::move(segment));
}

bool ReplyQueue::Pump(Line& line, TimePoint now) {
  blocked = false;
  wake.reset();
  while (!segments.empty()) {
    const Segment& segment = segments.front();
    if (!readyAt) {
      const bool untaken = line.Untaken() > 0;
      if (!untaken) notReading = false;
      if (segment.afterTaken && untaken && !notReading) {
        if (now < headSince + TakenPatience) {
          wake = now + TakenPoll;
          return true;
        }
        notReading = true;
      }
      readyAt = (segment.afterTaken ? now + TakenSettle : headSince) + Millis(segment.delayMs);
    }
    if (now < *readyAt) {
      wake = *readyAt;
      return true;
    }
    // Bytes written a moment ago may reach the port only after the first
    // look found it empty: a segment that waits for them to be taken looks
    // once more before it leaves.
    if (segment.afterTaken && sent == 0 && !notReading && line.Untaken() > 0) {
      readyAt.reset();
      wake = now + TakenPoll;
      return true;
    }
    size_t allowed = segment.bytes.size() - sent;
    if (pacer.On()) {
      if (!pacer.Running()) pacer.Begin(*readyAt);
      const size_t left = allowed;
      allowed = std::min(allowed, pacer.Due(now));
      // Whole bursts only, but the segment's last bytes as they are.
      if (allowed < left) allowed -= allowed % burst;
      if (allowed == 0) {
        wake = pacer.DueAt(std::min(burst, left));
        return true;
      }
    }
    bool failed = false;
    const size_t put = line.Write(segment.bytes.data() + sent, allowed, failed);
    if (failed) return false;
    pacer.Passed(put);
    sent += put;
    if (put < allowed) {
      blocked = true;
      return true;
    }
    if (sent < segment.bytes.size()) {
      wake = pacer.DueAt(std::min(burst, segment.bytes.size() - sent));
      return true;
    }
    segments.pop_front();
    sent = 0;
    readyAt.reset();
    headSince = now;
    pacer.Stop();
  }
  return true;
}

void ReplyQueue::Clear() {
  segments.clear();
  sent = 0;
  readyAt.reset();
  wake.reset();
  blocked = false;
  notReading = false;
  pacer.Stop();
}

}  // namespace sim

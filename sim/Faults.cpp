/*
 * Decides for each frame whether it is answered, ignored, or causes a hang-up or reset, and then
 * reworks the answer's segments. Judge advances the counters that IsNow compares against, so Shape
 * and ChosenNow must be called for a frame before Judge sees the next one. Silenced frames are
 * counted as well.
 */
#include "sim/Faults.h"

#include <algorithm>

namespace sim {

Faults::Verdict Faults::Judge(char letter) {
  const long number = ++received;
  ++receivedOf[letter];
  // With hangupAfter at 3, frame 4 pulls the cable. This test comes first, so it wins over a reset
  // on the same frame, and a reset in turn wins over silence.
  if (!hungUp && options.hangupAfter >= 0 && number > options.hangupAfter) {
    hungUp = true;
    return Verdict::HangUp;
  }
  if (ChosenNow(options.reset, letter)) return Verdict::Reset;
  const bool silenced = options.silent || options.silentTo.find(letter) != std::string::npos ||
                        (options.silentAfter >= 0 && number > options.silentAfter);
  return silenced ? Verdict::Ignore : Verdict::Answer;
}

void Faults::Shape(Reply& reply, char letter) const {
  if (reply.empty()) return;
  if (options.extraTo.empty() || options.extraTo.find(letter) != std::string::npos)
    reply.back().bytes.insert(reply.back().bytes.end(), static_cast<size_t>(options.extra), 0xEE);
  const auto perLetter = options.letterDelayMs.find(letter);
  reply.front().delayMs += perLetter != options.letterDelayMs.end() ? perLetter->second : options.delayMs;
  // The answers queue in frame order, so holding this one back holds back
  // every later one too, as a unit busy with this frame would.
  reply.front().delayMs += LateMs(letter);
  // The copy is made after the extra bytes were added, so it repeats them, and it joins all
  // segments into one with a single delay.
  if (const FrameFault* twice = ChosenNow(options.twice, letter)) {
    Segment copy;
    for (const Segment& segment : reply) copy.bytes.insert(copy.bytes.end(), segment.bytes.begin(), segment.bytes.end());
    copy.delayMs = twice->ms;
    reply.push_back(std::move(copy));
  }
  if (const FrameFault* stray = ChosenNow(options.stray, letter)) reply.push_back(Segment{{0xA5}, stray->ms});
  if (options.chunkBytes <= 0) return;
  Reply pieces;
  for (Segment& segment : reply) {
    // With chunkBytes at 100, a 260-byte segment becomes 100, 100 and 60 bytes. Only the first
    // piece keeps the segment's own delay and its afterTaken condition.
    const size_t step = static_cast<size_t>(options.chunkBytes);
    for (size_t at = 0; at < segment.bytes.size(); at += step) {
      Segment piece;
      piece.bytes.assign(segment.bytes.begin() + at, segment.bytes.begin() + std::min(at + step, segment.bytes.size()));
      piece.delayMs = at == 0 ? segment.delayMs : options.chunkMs;
      piece.afterTaken = at == 0 && segment.afterTaken;
      pieces.push_back(std::move(piece));
    }
  }
  reply = std::move(pieces);
}

bool Faults::IsNow(const ChosenFrame& which, char letter) const {
  if (!which.letter) return which.frame == received;
  const auto of = receivedOf.find(letter);
  return which.letter == letter && of != receivedOf.end() && which.occurrence == of->second;
}

const FrameFault* Faults::ChosenNow(const std::vector<FrameFault>& list, char letter) const {
  for (const FrameFault& fault : list)
    if (IsNow(fault.which, letter)) return &fault;
  return nullptr;
}

int Faults::LateMs(char letter) const {
  int ms = 0;
  // Matching entries add up: when frame 7 is also the third R, 7:100 and R3:50 make 150 ms.
  for (const FrameFault& late : options.late)
    if (IsNow(late.which, letter)) ms += late.ms;
  return ms;
}

}  // namespace sim

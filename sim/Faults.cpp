#include "sim/Faults.h"

#include <algorithm>

namespace sim {

Faults::Verdict Faults::Judge(char letter) {
  const long number = ++received;
  ++receivedOf[letter];
  if (!hungUp && options.hangupAfter >= 0 && number > options.hangupAfter) {
    hungUp = true;
    return Verdict::HangUp;
  }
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
  if (options.chunkBytes <= 0) return;
  Reply pieces;
  for (Segment& segment : reply) {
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

int Faults::LateMs(char letter) const {
  const auto of = receivedOf.find(letter);
  const long occurrence = of != receivedOf.end() ? of->second : 0;
  int ms = 0;
  for (const LateAnswer& late : options.late)
    if (late.letter ? late.letter == letter && late.occurrence == occurrence : late.frame == received) ms += late.ms;
  return ms;
}

}  // namespace sim

#pragma once
#include "sim/Options.h"
#include "sim/Reply.h"

#include <map>

namespace sim {

// The faults that do not care what a command means: which frames go
// unanswered, when the cable is pulled, and how an answer is delayed,
// lengthened or cut into pieces.
class Faults {
public:
  explicit Faults(const Options& options) : options(options) {}

  enum class Verdict { Answer, Ignore, HangUp, Reset };
  // Called once per received frame, in order; the cable is pulled once.
  Verdict Judge(char letter);
  // Shapes the answer to the frame Judge saw last.
  void Shape(Reply& reply, char letter) const;
  // The fault of list chosen for the frame Judge saw last, if any.
  const FrameFault* ChosenNow(const std::vector<FrameFault>& list, char letter) const;

private:
  bool IsNow(const ChosenFrame& which, char letter) const;
  int LateMs(char letter) const;

  const Options& options;
  long received = 0;
  std::map<char, long> receivedOf;
  bool hungUp = false;
};

}  // namespace sim

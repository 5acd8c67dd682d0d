#pragma once
#include "sim/Chip.h"
#include "sim/Clock.h"
#include "sim/Faults.h"
#include "sim/FrameLog.h"
#include "sim/FrameReader.h"
#include "sim/Line.h"
#include "sim/Options.h"
#include "sim/Pacer.h"
#include "sim/Protocol.h"
#include "sim/ReplyQueue.h"

#include <csignal>
#include <optional>

namespace sim {

// The simulated programmer unit: takes frames off the line, lets the chip
// carry them out, sends the answers, and pulls and replugs the cable when
// told to. One thread, one poll; idle it sleeps until input, a due answer or
// a signal.
class Unit {
public:
  explicit Unit(const Options& options);

  // Serves until stop becomes non-zero; the stop signals are let through only
  // while it sleeps (waitMask). Returns the exit status.
  int Run(const volatile std::sig_atomic_t& stop, const sigset_t& waitMask);

private:
  bool Plug(std::string& error);
  void PullCable(TimePoint now);
  // Takes the input the line may deliver by now and acts on every frame.
  bool Receive(TimePoint now, bool readable);
  void Handle(const Received& received, TimePoint now);
  // Sends the noise that is due, if any; false when the line failed.
  bool SendNoise(TimePoint now);
  // Sleeps until something is due; tells whether the line has input.
  bool Sleep(const sigset_t& waitMask);

  const Options& options;
  Chip chip;
  FrameLog log;
  Line line;
  Protocol protocol;
  Faults faults;
  FrameReader reader;
  ReplyQueue replies;
  Pacer inputPacer;
  std::optional<TimePoint> replugAt;
  // Noise: when the next byte is due, how far apart, and whether the line
  // was full at the last try.
  std::optional<TimePoint> noiseAt;
  int noiseEveryMs = 0;
  bool noiseBlocked = false;
  uint32_t noiseState = 0x9E3779B9u;
};

}  // namespace sim

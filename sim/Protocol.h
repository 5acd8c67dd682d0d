#pragma once
#include "sim/Chip.h"
#include "sim/Options.h"
#include "sim/Reply.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace sim {

// What the unit does with one command frame, and what it answers: the chip's
// side of every command, including the answers that depend on the command's
// meaning (identify length, write errors). Letter-blind faults (silence,
// delays, extra bytes, pieces) are shaped elsewhere.
class Protocol {
public:
  static constexpr char FirmwareText[] = "QUORVEN V1.0";
  static constexpr uint8_t Ack = 'K';

  Protocol(const Options& options, Chip& chip) : options(options), chip(chip) {}

  // repeatBlock: an 'R' gets the answer of the 'R' before it again, if any.
  Reply Answer(const std::vector<uint8_t>& frame, bool repeatBlock = false);
  // The unit's memory is lost when it loses power; the chip is not.
  void PowerCycle() {
    held.reset();
    lastBlock.reset();
  }
  // The answer to I, which a unit also sends when it comes out of a reset.
  Reply Identify() const;

private:
  Reply ReadBlock(const std::vector<uint8_t>& params, bool repeat);
  Reply Erase(const std::vector<uint8_t>& params);
  Reply WriteBlock(const std::vector<uint8_t>& params);
  Reply WriteError(long address) const;

  const Options& options;
  Chip& chip;
  // The data of the last 'D', waiting for its 'W'.
  std::optional<std::vector<uint8_t>> held;
  // The answer to the last 'R'.
  std::optional<Reply> lastBlock;
};

}  // namespace sim

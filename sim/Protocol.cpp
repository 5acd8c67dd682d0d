/*
 * Turns one received frame into the chip's action and the reply segments to send back. The fifth
 * byte picks the command and the bytes after it are its parameters; an empty reply means that the
 * unit stays silent. A write takes two frames: 'D' leaves its data in held, and the next 'W' uses
 * it up and gives the address range. The last block read is kept as well, so that it can be sent a
 * second time.
 */
#include "sim/Protocol.h"

namespace sim {

namespace {

Reply OneSegment(std::vector<uint8_t> bytes) { return Reply{Segment{std::move(bytes)}}; }

Reply Acknowledge() { return OneSegment({Protocol::Ack}); }

}  // namespace

Reply Protocol::Answer(const std::vector<uint8_t>& frame, bool repeatBlock) {
  if (frame.size() < 5) return {};
  const char letter = static_cast<char>(frame[4]);
  const std::vector<uint8_t> params(frame.begin() + 5, frame.end());
  switch (letter) {
    case 'I':
      return Identify();
    case 'V':
    case 'S':
    case 'T':
      return Acknowledge();
    case 'L':
      chip.Lock();
      return Acknowledge();
    case 'D':
      held = params;
      return Acknowledge();
    case 'R':
      return ReadBlock(params, repeatBlock);
    case 'E':
      return Erase(params);
    case 'W':
      return WriteBlock(params);
    default:
      return {};
  }
}

Reply Protocol::Identify() const {
  const std::string text = FirmwareText;
  std::vector<uint8_t> bytes(static_cast<size_t>(options.identifyLen), '#');
  // Longer text is cut and shorter text keeps the '#' padding: the 12 characters in a length of 14
  // end in "##".
  for (size_t i = 0; i < bytes.size() && i < text.size(); ++i) bytes[i] = static_cast<uint8_t>(text[i]);
  return OneSegment(std::move(bytes));
}

Reply Protocol::ReadBlock(const std::vector<uint8_t>& params, bool repeat) {
  if (params.size() < 2) return {};
  // The earlier answer goes out whatever address this frame asks for; with none kept yet, the read
  // goes ahead as usual.
  if (repeat && lastBlock) return *lastBlock;
  const long first = params[0] * 256L + params[1];
  std::vector<uint8_t> bytes = {'R', params[0], params[1], params.size() >= 5 ? params[4] : uint8_t(0)};
  for (long i = 0; i < 256; ++i) bytes.push_back(chip.At(first + i));
  lastBlock = OneSegment(std::move(bytes));
  return *lastBlock;
}

Reply Protocol::Erase(const std::vector<uint8_t>& params) {
  chip.Erase();
  if (params.empty() || params[0] == 0) return Acknowledge();
  // The long erase reports more than once; each report waits until the one
  // before has been taken, so a reader that waits for them one at a time
  // never sits out a time-out.
  Reply reply;
  for (int i = 0; i < options.longEraseBytes; ++i) reply.push_back(Segment{{Ack}, 0, i > 0});
  return reply;
}

Reply Protocol::WriteBlock(const std::vector<uint8_t>& params) {
  std::optional<std::vector<uint8_t>> block;
  // The swap empties held before any check, so even a refused 'W' uses up its data and the next
  // one needs a new 'D'.
  block.swap(held);
  if (params.size() < 4) return {};
  if (options.wReply >= 0) return OneSegment({static_cast<uint8_t>(options.wReply)});
  const long first = params[0] * 256L + params[1];
  const long last = params[2] * 256L + params[3];
  // Both ends are inclusive: 0x0100 to 0x01FF needs exactly 256 held bytes.
  if (chip.Locked() || !block || last < first || static_cast<long>(block->size()) != last - first + 1)
    return WriteError(first);
  if (options.wErrorAddress >= first && options.wErrorAddress <= last) {
    // Only the bytes below the failing address are written: with first 256 and the error at 260,
    // four bytes go in and the answer names 260.
    block->resize(static_cast<size_t>(options.wErrorAddress - first));
    chip.Write(first, *block);
    return WriteError(options.wErrorAddress);
  }
  chip.Write(first, *block);
  return OneSegment({'N'});
}

Reply Protocol::WriteError(long address) const {
  std::vector<uint8_t> where = {static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address & 0xFF)};
  if (options.wShort >= 0) where.resize(static_cast<size_t>(options.wShort));
  if (options.splitEMs < 0) {
    where.insert(where.begin(), 'E');
    return OneSegment(std::move(where));
  }
  Reply reply{Segment{{'E'}}};
  if (!where.empty()) reply.push_back(Segment{std::move(where), options.splitEMs, true});
  return reply;
}

}  // namespace sim

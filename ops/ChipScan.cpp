// Read, Blank check and Verify: the same opening and the same block reads,
// each doing its own thing with the blocks.
#include <algorithm>

#include "app/modFunc.h"
#include "buffer/Buffer.h"
#include "buffer/HexText.h"
#include "link/Frames.h"
#include "link/Transport.h"
#include "ops/DeviceOperations.h"
#include "ops/FunctionView.h"
#include "ops/ProgressMath.h"

using namespace modFunc;

namespace {

constexpr int BlockBytes = 256;
// Four leading bytes, then the block.
constexpr int EchoBytes = 4;
constexpr int BlockReplyLength = EchoBytes + BlockBytes;

// The leading bytes are the unit's to fill. Units that echo the command
// there do it in one of these ways: 'R', the block's first address and the
// command's last byte, or 'R' and the first address in three bytes.
constexpr int EchoWays = 2;

QByteArray Echo(int way, int block, uint8_t lastParameter) {
  const char high = char(block);
  const char echoes[EchoWays][EchoBytes] = {{'R', high, 0, char(lastParameter)}, {'R', 0, high, 0}};
  return QByteArray(echoes[way], EchoBytes);
}

}  // namespace

bool DeviceOperations::ScanChip(const QString& startText, const std::function<bool(int block)>& takeBlock) {
  TakeRow();
  SessionExchange('V', {P(15), P(16), P(17)});
  Pause(200);
  SessionS(10, 11);
  Pause(200);
  SetMsg(startText);
  blockEchoes = 0;

  const int32_t size = SelectedDeviceInfo().Size;
  const int blocks = size / BlockBytes;
  const int64_t divisor = RoundHalfEven(size, BlockBytes);
  for (int i = 0; i < blocks; ++i) {
    if (!ReadBlock(i) || !takeBlock(i)) return false;
    Progress = int16_t(i * 100 / divisor);
    ShowProgress();
  }
  // A verify read to the end keeps the line of its first difference.
  return !OpFailed;
}

bool DeviceOperations::ReadBlock(int block) {
  SendAndWait(Frame('R', {uint8_t(block), 0, uint8_t(block), 0xFF, P(92)}), BlockReplyLength);
  if (TimedOut) {
    CommunicationFailure();
    return false;
  }
  ReadReply();
  // Anything but the exact reply means the stream is out of step: the data
  // bytes cannot be placed, and storing or comparing them would be a guess.
  // Bytes too many in the reply's own read are the stray bytes that, a
  // moment later, would have come in a read of their own, and end an Auto
  // sequence the same way.
  // A block reply whose echo names another block is the unit repeating an
  // earlier reply: the data is not this block's.
  if (RxBytes.size() != BlockReplyLength || !EchoFits(block)) {
    LinkFailure();
    return false;
  }
  return true;
}

bool DeviceOperations::EchoFits(int block) {
  const QByteArray echo = RxBytes.left(EchoBytes);
  unsigned fitting = 0;
  for (int way = 0; way < EchoWays; ++way)
    if (echo == Echo(way, block, P(92))) fitting |= 1u << way;
  if (block == 0) {
    blockEchoes = fitting;
    return true;
  }
  return blockEchoes == 0 || (fitting & blockEchoes) != 0;
}

void DeviceOperations::ReadDevice() {
  // The blocks are held back until the run is known to have been in step:
  // one shifted reply would shift every block after it, and none of them may
  // reach the buffer then.
  QByteArray blocks;
  const auto store = [](const QByteArray& taken) { std::copy(taken.begin(), taken.end(), Buffer.begin()); };
  bool completed = false;
  try {
    completed = ScanChip("Reading ...", [&blocks](int) {
      blocks += RxBytes.mid(EchoBytes, BlockBytes);
      return true;
    });
  } catch (const StopRequested&) {
    // A stop between two blocks keeps the blocks read before it.
    if (LinkInStep()) store(blocks);
    throw;
  }
  // The whole chip reaches the buffer once the closing has found the link
  // in step.
  if (completed) {
    ClaimSuccess("   OK!", [this, store, blocks] {
      store(blocks);
      view.CloseAndShowBuffer();
    });
  }
  // A block reply that did not come in time keeps the blocks before it; a
  // reply of the wrong length leaves nothing.
  else if (TimedOut && LinkInStep()) {
    store(blocks);
  }
}

bool DeviceOperations::BlockMatches(int block, const QString& errorText,
                                    const std::function<uint8_t(int address)>& expected,
                                    const DifferenceHandler& differs) {
  const int first = block * BlockBytes;
  for (int j = 0; j < BlockBytes; ++j) {
    const uint8_t want = expected(first + j);
    const uint8_t got = uint8_t(RxBytes[j + EchoBytes]);
    if (got == want) continue;
    // A difference is told only of a block that was the chip's.
    if (!OpFailed) ConfirmQuiet();
    if (differs) differs(first + j, want, got);
    if (!OpFailed) {
      SetMsg(errorText + Hex4(first + j));
      OpFailed = true;
      step.result = OperationOutcome::ChipFailure;
      step.address = first + j;
      step.expected = want;
      step.found = got;
    }
    if (!differs) return false;
  }
  return true;
}

void DeviceOperations::BlankCheck() {
  if (ScanChip("Blank Checking ...", [this](int block) {
        return BlockMatches(block, "Blank Error at ", [](int) { return uint8_t(0xFF); });
      }))
    ClaimSuccess("   OK!");
}

void DeviceOperations::VerifyDevice() {
  if (ScanChip("Verifying ...", [this](int block) {
        return BlockMatches(block, "Verify Error at ", [](int a) { return Buffer[a]; }, onDifference);
      }))
    ClaimSuccess("   OK!");
}

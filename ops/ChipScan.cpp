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
constexpr int BlockReplyLength = 4 + BlockBytes;

}  // namespace

bool DeviceOperations::ScanChip(const QString& startText, const std::function<bool(int block)>& takeBlock) {
  TakeRow();
  SessionExchange('V', {P(15), P(16), P(17)});
  Pause(200);
  SessionS(10, 11);
  Pause(200);
  SetMsg(startText);

  const int32_t size = SelectedDeviceInfo().Size;
  const int blocks = size / BlockBytes;
  const int64_t divisor = RoundHalfEven(size, BlockBytes);
  for (int i = 0; i < blocks; ++i) {
    if (!ReadBlock(i) || !takeBlock(i)) return false;
    Progress = int16_t(i * 100 / divisor);
    ShowProgress();
  }
  ConfirmQuiet();
  Progress = 100;
  ShowProgress();
  // A verify read to the end keeps the line of its first difference.
  if (OpFailed) return false;
  AppendMsg("   OK!");
  return true;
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
  if (RxBytes.size() != BlockReplyLength) {
    LinkFailure();
    return false;
  }
  return true;
}

void DeviceOperations::ReadDevice() {
  // The blocks are held back until the run is known to have been in step:
  // one shifted reply would shift every block after it, and none of them may
  // reach the buffer then.
  QByteArray blocks;
  const auto store = [&blocks] { std::copy(blocks.begin(), blocks.end(), Buffer.begin()); };
  bool completed = false;
  try {
    completed = ScanChip("Reading ...", [&blocks](int) {
      blocks += RxBytes.mid(4, BlockBytes);
      return true;
    });
  } catch (const StopRequested&) {
    // A stop between two blocks keeps the blocks read before it.
    if (LinkInStep()) store();
    throw;
  }
  // So does a block reply that did not come in time; a reply of the wrong
  // length leaves nothing.
  if (completed || (TimedOut && LinkInStep())) store();
  if (completed) view.CloseAndShowBuffer();
}

bool DeviceOperations::BlockMatches(int block, const QString& errorText,
                                    const std::function<uint8_t(int address)>& expected,
                                    const DifferenceHandler& differs) {
  const int first = block * BlockBytes;
  for (int j = 0; j < BlockBytes; ++j) {
    const uint8_t want = expected(first + j);
    const uint8_t got = uint8_t(RxBytes[j + 4]);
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
  ScanChip("Blank Checking ...",
           [this](int block) { return BlockMatches(block, "Blank Error at ", [](int) { return uint8_t(0xFF); }); });
}

void DeviceOperations::VerifyDevice() {
  ScanChip("Verifying ...",
           [this](int block) {
    return BlockMatches(block, "Verify Error at ", [](int a) { return Buffer[a]; }, onDifference);
  });
}

#include <algorithm>

#include "app/modFunc.h"
#include "buffer/Buffer.h"
#include "buffer/HexText.h"
#include "link/Frames.h"
#include "link/Transport.h"
#include "ops/DeviceOperations.h"

using namespace modFunc;

namespace {

// The bytes an erased chip holds already.
bool BlankImage(int first, int bytes) {
  const auto start = Buffer.begin() + first;
  return std::all_of(start, start + bytes, [](uint8_t b) { return b == 0xFF; });
}

}  // namespace

void DeviceOperations::ProgramDevice() {
  TakeRow();
  const DeviceInfo& device = SelectedDeviceInfo();
  const int algorithm = device.Algorithm;
  SessionExchange('V', {P(6), P(7), P(8)});
  Pause(500);
  // The line stays as it was; only the outcome tells that nothing was written.
  if (algorithm >= 40) {
    step.result = OperationOutcome::Refused;
    step.reason = "Function not supported!";
    return;
  }

  if (algorithm < 20)
    SessionExchange('T', {P(94), P(90), P(91), P(1), P(2), P(10), P(11)});
  else
    SessionS(10, 11);
  Pause(200);
  SetMsg("Programming ...");

  const bool pageScheme = algorithm >= 20 && algorithm <= 29;
  const int blockBytes = pageScheme ? device.PageSize : 256;
  const uint8_t writeLast = pageScheme ? uint8_t(device.PageSize) : P(93);
  // The design check lets only whole blocks through.
  const int blocks = device.Size / blockBytes;
  for (int k = 0; k < blocks; ++k) {
    Progress = int16_t(k * 100 / blocks);
    ShowProgress();
    const int first = k * blockBytes;
    const uint8_t high = uint8_t(first / 256), low = uint8_t(first % 256);
    if (SkipBlankBlocks && BlankImage(first, blockBytes)) {
      ++blocksSkipped;
      continue;
    }

    OperationExchange(Frame('D', QByteArray(reinterpret_cast<const char*>(&Buffer[first]), blockBytes)), 1);
    dataSent.emplace_back(first, first + blockBytes);
    if (TimedOut) {
      CommunicationFailure();
      return;
    }
    // More than the one byte is no acknowledgement: a unit that reset
    // answers with its identity, and the block it held is gone.
    if (RxBytes.size() > 1) throw OutOfStep{};
    OperationExchange(Frame('W', {high, low, high, uint8_t(low + blockBytes - 1), P(92), P(5), writeLast}), 1);
    // Without a status byte there is nothing to judge the write by: the
    // link has failed as surely as after a missing 'D' reply.
    if (RxBytes.isEmpty()) {
      CommunicationFailure();
      return;
    }
    const char status = RxBytes[0];
    if (status == 'N') {
      // "N" is the whole reply: what came behind it in the same read is
      // as stray as bytes in a read of their own.
      if (RxBytes.size() > 1) throw OutOfStep{};
      continue;
    }
    if (status == 'E') {
      const QString address = ProgramErrorAddress();
      ConfirmQuiet();
      SetMsg("Program Error at " + address);
      step.result = OperationOutcome::ChipFailure;
      // The address the programmer reported, when both of its bytes came.
      if (RxBytes.size() > 2) step.address = (uint8_t(RxBytes[1]) << 8) | uint8_t(RxBytes[2]);
    } else {
      // A status the programmer does not give: the reply cannot be read.
      // With more bytes behind it, it was no reply to 'W' at all.
      if (RxBytes.size() > 1) throw OutOfStep{};
      ConfirmQuiet();
      AppendMsg("   Device Fault!");
      step.result = OperationOutcome::CommunicationFailure;
    }
    OpFailed = true;
    return;
  }
  ClaimSuccess("   OK!");
}

bool DeviceOperations::DataSent(int32_t first, int32_t count) const {
  const int64_t end = int64_t(first) + count;
  return std::any_of(dataSent.begin(), dataSent.end(),
                     [&](const auto& sent) { return sent.first < end && first < sent.second; });
}

QString DeviceOperations::ProgramErrorAddress() {
  // A reply that came whole is not waited on again.
  if (RxBytes.size() < 3) {
    ReplyLength = 2;
    WaitReply();
    const QByteArray first = RxText;
    ReadReply();
    RxText.prepend(first);
    RxBytes = RxText;
  }
  // An address byte that never came shows as "??".
  QString address;
  for (int i = 1; i <= 2; ++i) address += RxBytes.size() > i ? Hex2(uint8_t(RxBytes[i])) : QString("??");
  return address;
}

// libFuzzer harness for the reply handling of every device operation. The
// first bytes choose the device, the list entry and the auto sequence, a
// lost line, and a stop asked for during one of the waits; the rest plays
// the programmer: before each wait one byte says how much of the stream
// arrives (high bit: the whole reply the wait asks for, plus up to 15 bytes
// more; otherwise 0 to 127 bytes); bytes not taken stay for the next read
// of the same reply, and are strays once the next frame goes out. No waits,
// no windows.
#include <cstddef>
#include <cstdint>

#include "app/modFunc.h"
#include "buffer/Buffer.h"
#include "fuzz/StreamChannel.h"
#include "link/Busy.h"
#include "link/ParamTable.h"
#include "link/Transport.h"
#include "ops/DeviceOperations.h"
#include "ops/FunctionView.h"

using namespace modFunc;

namespace {

// Checks what the operations show; the timer ticks at once.
class CheckingView : public FunctionView {
public:
  DeviceOperations* ops = nullptr;

  void ShowMsg(int line, const QString&) override {
    if (line < 0 || line >= DeviceOperations::MsgLines) __builtin_trap();
  }
  void DrawProgress(int progress) override {
    if (progress < 0 || progress > 100) __builtin_trap();
  }
  void ShowCommunicationError() override {}
  void ShowDeviceRefused(const QString&) override {}
  void CloseAndShowBuffer() override {}
  void StartWaitTimer(int ms) override {
    if (ms != 100 && ms != 200 && ms != 500) __builtin_trap();
    ops->tmrWait_Timer();
  }
};

constexpr size_t HeaderBytes = 7;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < HeaderBytes) return 0;
  static const bool tableReady = (InitParamTable(), true);
  (void)tableReady;

  DeviceInfo device;
  device.Name = "fuzzed";
  device.Algorithm = int8_t(data[0]);
  // Up to 131071 bytes: inside and outside what the commands can address.
  device.Size = ((data[1] & 1) << 16) | (data[2] << 8) | data[3];
  Connected = (data[1] & 0x02) == 0;
  // 0: no stop; else a stop during that wait.
  const int stopAtWait = data[1] >> 4;
  device.PageSize = int8_t(data[4]);
  Devices[1] = device;
  SelectedDevice = 1;
  const int index = data[5] % 8 - 1;
  // Up to 21, one more than auto.cfg may hold.
  AutoCount = int16_t(data[6] % 22);
  size_t at = HeaderBytes;
  for (int k = 1; k <= qMin<int>(AutoCount, MaxAutoSteps); ++k) AutoSteps[k] = at < size ? int8_t(data[at++]) % 8 : 2;
  ClearBuffer();

  StreamChannel channel(data + at, size - at, stopAtWait);
  LinkChannel* before = UseLinkChannel(&channel);
  CheckingView view;
  DeviceOperations ops(view);
  view.ops = &ops;
  channel.ops = &ops;
  const OperationOutcome outcome = ops.Run(index);
  UseLinkChannel(before);
  if (ops.MsgLine < 0 || ops.MsgLine >= DeviceOperations::MsgLines || ops.Progress < 0 || ops.Progress > 100)
    __builtin_trap();
  // A success never leaves OpFailed set and a stop always does; the link is
  // free again, and a failing address is a chip address.
  if (LinkBusy() || (outcome.Ok() && ops.OpFailed)) __builtin_trap();
  if (outcome.result == OperationOutcome::Stopped && !ops.OpFailed) __builtin_trap();
  if (outcome.result == OperationOutcome::ChipFailure && outcome.address > 0xFFFF) __builtin_trap();
  return 0;
}

// Erase and Lock: the operations that send no data and judge no reply's
// value. A command of theirs that nothing answers at all still ends them:
// going on would report a chip erased or locked that never was. Their
// success is told once the unit has answered what follows them.
#include "app/modFunc.h"
#include "link/Frames.h"
#include "link/Transport.h"
#include "ops/DeviceOperations.h"

using namespace modFunc;

namespace {

// The one byte of variant B's 'E' and its two further ones, and the waits
// its programmer has at least to send the first.
constexpr int EraseReplyMost = 3;
constexpr int EraseWaits = 3;

}  // namespace

void DeviceOperations::EraseDevice() {
  TakeRow();
  const int algorithm = SelectedDeviceInfo().Algorithm;
  if (algorithm < 20)
    EraseVariantA();
  else if (algorithm >= 30 && algorithm <= 39)
    EraseVariantB();
  else
    Refuse("Function not supported!");
}

void DeviceOperations::EraseVariantA() {
  SessionExchange('V', {P(60), P(61), P(62)});
  Pause(200);
  SessionS(55, 56);
  Pause(200);
  SetMsg("Erasing ...");
  for (int pass = 0; pass < 2; ++pass) {
    SessionExchange('E', {0});
    if (RxBytes.isEmpty()) {
      LinkFailure();
      return;
    }
    Pause(200);
  }
  ClaimSuccess("OK");
}

void DeviceOperations::EraseVariantB() {
  SessionS(55, 56);
  Pause(200);
  OperationExchange(Frame('E', {P(92)}), 1);
  int answered = int(RxBytes.size());
  bool lastWaitAnswered = answered > 0;
  SetMsg("Erasing ...");
  // The programmer signals its progress with up to two further bytes. All
  // are taken here: a byte left in the port would end the next wait early
  // and shift every later reply by one, down to the block reads. Whether
  // they come is the programmer's choice, but the command needs one byte in
  // the time all three waits give it. A programmer whose first byte comes
  // after the first wait still sends its further ones: as long as bytes
  // keep coming, each gets a wait of its own, beyond the three if need be.
  // They may come in one read with the first; a fourth byte is none of
  // them, but a reset unit's identity.
  for (int waits = 1; answered < EraseReplyMost && (waits < EraseWaits || lastWaitAnswered); ++waits) {
    ReplyLength = 1;
    WaitReply();
    ReadReply();
    answered += int(RxBytes.size());
    lastWaitAnswered = !RxBytes.isEmpty();
  }
  if (answered > EraseReplyMost) throw OutOfStep{};
  if (answered == 0) {
    LinkFailure();
    return;
  }
  ClaimSuccess("OK");
}

void DeviceOperations::LockDevice() {
  TakeRow();
  if (SelectedDeviceInfo().Algorithm >= 20) {
    Refuse("Function not supported!");
    return;
  }
  SetMsg("Locking ...");
  SessionExchange('V', {P(24), P(25), P(26)});
  Pause(500);

  struct LockPass {
    int sColumnA, sColumnB, lColumnA, lColumnB;
    int16_t progress;
  };
  constexpr LockPass passes[] = {{19, 20, 21, 22, 33}, {28, 29, 30, 31, 66}, {37, 38, 39, 40, 100}};
  for (const LockPass& pass : passes) {
    SessionS(pass.sColumnA, pass.sColumnB);
    Pause(100);
    SessionExchange('L', {P(pass.lColumnA), P(pass.lColumnB)});
    if (RxBytes.isEmpty()) {
      LinkFailure();
      return;
    }
    Pause(100);
    // The last pass shows its 100 after the closing message.
    if (pass.progress < 100) {
      Progress = pass.progress;
      ShowProgress();
    }
  }
  ClaimSuccess("   OK!");
}

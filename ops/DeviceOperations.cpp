#include "ops/DeviceOperations.h"

#include "app/DeviceInfo.h"
#include "app/modFunc.h"
#include "link/Frames.h"
#include "link/ParamTable.h"
#include "link/Transport.h"
#include "link/WaitLoop.h"
#include "ops/FunctionView.h"

using namespace modFunc;

namespace {

// The entries of listFunction.
enum FunctionIndex { ReadItem, EraseItem, BlankItem, ProgramItem, VerifyItem, LockItem, AutoItem };

}  // namespace

DeviceOperations::DeviceOperations(FunctionView& view) : view(view) {}

void DeviceOperations::Run(int index) {
  Progress = 0;
  ShowProgress();
  for (int line = 0; line < MsgLines; ++line) {
    lblMsg[line].clear();
    view.ShowMsg(line, QString());
  }
  MsgLine = 0;
  OpFailed = false;
  if (index < ReadItem || index > AutoItem) return;

  // A record the commands cannot address would index past the table or the
  // buffer; nothing at all goes to the programmer for it.
  const DeviceInfo& device = SelectedDeviceInfo();
  const QString fault = DesignFault(device);
  if (!fault.isEmpty()) {
    view.ShowDeviceRefused(QString("The device \"%1\" cannot be driven: %2.").arg(device.Name, fault));
    return;
  }

  const int algorithm = device.Algorithm;
  switch (index) {
    case ReadItem:
      ReadDevice();
      EndSession();
      break;
    case EraseItem:
      EraseDevice();
      EndSession();
      if (algorithm == 4) {
        Pause(200);
        EraseDevice();
        EndSession();
        Pause(200);
      }
      break;
    case BlankItem:
      BlankCheck();
      EndSession();
      break;
    case ProgramItem:
      ProgramDevice();
      EndSession();
      break;
    case VerifyItem:
      VerifyDevice();
      EndSession();
      break;
    case LockItem:
      LockRuns();
      EndSession();
      break;
    case AutoItem:
      RunAuto();
      break;
  }
}

void DeviceOperations::LockRuns() {
  const int algorithm = SelectedDeviceInfo().Algorithm;
  const int runs = (algorithm == 2 || algorithm == 4) ? 3 : 2;
  for (int run = 0; run < runs; ++run) LockDevice();
}

void DeviceOperations::EndSession() {
  Exchange(ClosingVFrame(), 1);
  Exchange(ClosingSFrame(), 1);
  Pause(500);
}

void DeviceOperations::Pause(int ms) {
  // Cleared before the timer starts, so that a view whose timer ticks at
  // once (a fuzzer's) ends the pause at once.
  WaitDone = false;
  view.StartWaitTimer(ms);
  WaitUntil([this] { return WaitDone; });
}

void DeviceOperations::tmrWait_Timer() { WaitDone = true; }

void DeviceOperations::ShowProgress() { view.DrawProgress(Progress); }

void DeviceOperations::SetMsg(const QString& text) {
  lblMsg[MsgLine] = text;
  view.ShowMsg(MsgLine, text);
}

void DeviceOperations::AppendMsg(const QString& text) { SetMsg(lblMsg[MsgLine] + text); }

void DeviceOperations::CommunicationFailure() {
  view.ShowCommunicationError();
  AppendMsg("   Device Fault!");
}

void DeviceOperations::TakeRow() { row = SelectedDeviceInfo().Algorithm; }

uint8_t DeviceOperations::P(int column) const { return ParamCell(column, row); }

void DeviceOperations::SessionExchange(char letter, std::initializer_list<uint8_t> parameters) {
  Exchange(Frame(letter, parameters), 1);
}

void DeviceOperations::SessionS(int columnA, int columnB) {
  SessionExchange('S', {P(94), P(90), P(91), P(columnA), P(columnB)});
}

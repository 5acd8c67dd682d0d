/*
 * Runs one operation, or the Auto sequence, from the first reset of its state to the reported
 * outcome. Steps send their frames through SendAndWait, and EndSession then closes the session.
 * Success is only claimed at first: its text and follow-up work wait in unconfirmed and
 * onConfirmed until the closing shows that the unit still answers in step. A stop or a link out of
 * step leaves a step as an exception, the first caught in Run, the second in RunStep.
 */
#include "ops/DeviceOperations.h"

#include "app/DeviceInfo.h"
#include "app/modFunc.h"
#include "link/Busy.h"
#include "link/Frames.h"
#include "link/ParamTable.h"
#include "link/Transport.h"
#include "link/WaitLoop.h"
#include "ops/DeviceRefusal.h"
#include "ops/FunctionView.h"

using namespace modFunc;

DeviceOperations::DeviceOperations(FunctionView& view) : view(view) {}

OperationOutcome DeviceOperations::Run(int index) {
  const BusyScope busy;
  stopRequested = false;
  sessionOpen = false;
  unconfirmed.clear();
  onConfirmed = nullptr;
  OpenLinkAccount();
  Progress = 0;
  ShowProgress();
  for (int line = 0; line < MsgLines; ++line) {
    lblMsg[line].clear();
    view.ShowMsg(line, QString());
  }
  MsgLine = 0;
  OpFailed = false;
  blocksSkipped = 0;
  dataSent.clear();
  lineUse = {};

  outcome = {};
  const std::vector<OperationInfo>& operations = Operations();
  if (index < 0 || index >= int(operations.size())) {
    outcome.result = OperationOutcome::Refused;
    outcome.reason = "No operation is selected.";
    return outcome;
  }
  const Operation operation = operations[size_t(index)].operation;
  outcome.operation = operation;
  // Gives step its operation before anything can throw, since EndStopped reports the operation
  // from there.
  step = outcome;
  if (DeviceRefused()) return outcome;

  try {
    if (operation == Operation::Auto)
      RunAuto();
    else
      RunListed(operation);
  } catch (const StopRequested&) {
    EndStopped();
  }
  return outcome;
}

// Only sets a flag, which is looked at before a step's next frame and between Auto steps. A wait
// or pause in progress runs to its end first.
void DeviceOperations::RequestStop() { stopRequested = true; }

bool DeviceOperations::DeviceRefused() {
  const auto refusal = DeviceRefusal();
  if (!refusal) return false;
  outcome.result = OperationOutcome::Refused;
  outcome.reason = refusal->text;
  view.ShowDeviceRefused(refusal->text);
  return true;
}

void DeviceOperations::RunListed(Operation operation) {
  if (!LineLost()) {
    RunStep(operation);
    // Closes after a failed step as well, and may itself turn a claimed success into a failure, so
    // step is copied to outcome only afterwards.
    EndSession();
    // From the list, code 4 is erased in two sessions. The second would only
    // wait out a programmer that did not answer the first.
    if (operation == Operation::Erase && SelectedDeviceInfo().Algorithm == 4 && !OpFailed) {
      Pause(200);
      RunStep(operation);
      EndSession();
      Pause(200);
    }
  }
  outcome = step;
  view.StepEnded(step);
}

// Algorithms 2 and 4 take three runs, others two, and a failure ends the loop early. A claim left
// by the last run is not confirmed here but waits for EndSession.
void DeviceOperations::LockRuns() {
  const int algorithm = SelectedDeviceInfo().Algorithm;
  const int runs = (algorithm == 2 || algorithm == 4) ? 3 : 2;
  for (int run = 0; run < runs && !OpFailed; ++run) {
    // The run before was answered to its last command, and this one's
    // commands are answered in step or end it.
    ConfirmSuccess();
    LockDevice();
  }
}

void DeviceOperations::EndStopped() {
  // A stop between two Auto steps finds the session already closed and must not close it twice.
  if (sessionOpen) EndSession();
  AppendMsg("   Stopped.");
  OpFailed = true;
  outcome = {};
  outcome.result = OperationOutcome::Stopped;
  outcome.operation = step.operation;
  view.StepEnded(outcome);
}

// Uses Exchange directly, because SendAndWait would throw on a pending stop or a link out of step
// and the session would stay open.
void DeviceOperations::EndSession() {
  Exchange(ClosingVFrame(), 1);
  // The count is kept now because the next exchange overwrites RxBytes.
  const int vBytes = int(RxBytes.size());
  Exchange(ClosingSFrame(), 1);
  const int sBytes = int(RxBytes.size());
  sessionOpen = false;
  if (!unconfirmed.isEmpty()) {
    // A unit that answers neither has gone silent, and what it answered
    // before may have been a stray byte: the work it claimed never happened.
    // One that answers with more than its byte has reset or repeats itself.
    const bool answered = vBytes + sBytes > 0 && vBytes <= 1 && sBytes <= 1;
    // Counts of 1 and 0 pass, 0 and 0 or 2 and 1 do not. The quiet wait is spent only on a unit
    // that answered.
    if (answered && LinkStaysQuiet()) {
      ConfirmSuccess();
    } else {
      // Dropping the follow-up keeps a read's blocks out of the buffer.
      unconfirmed.clear();
      onConfirmed = nullptr;
      LinkFailure();
    }
  }
  Pause(500);
}

// A non-empty text is what marks a claim as pending; with an empty one, then would never run.
void DeviceOperations::ClaimSuccess(const QString& text, std::function<void()> then) {
  unconfirmed = text;
  onConfirmed = std::move(then);
}

void DeviceOperations::ConfirmSuccess() {
  if (unconfirmed.isEmpty()) return;
  AppendMsg(unconfirmed);
  unconfirmed.clear();
  Progress = 100;
  ShowProgress();
  // Moved out and cleared before the call, so that a claim made inside it would not be wiped
  // afterwards.
  const std::function<void()> then = std::move(onConfirmed);
  onConfirmed = nullptr;
  if (then) then();
}

// The exception reaches RunStep, which records it as a link failure.
void DeviceOperations::ConfirmQuiet() {
  if (!LinkStaysQuiet()) throw OutOfStep{};
}

void DeviceOperations::Pause(int ms) {
  // Cleared before the timer starts, so that a view whose timer ticks at
  // once (a fuzzer's) ends the pause at once.
  WaitDone = false;
  lineUse.pausedMs += ms;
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

// Leaves OpFailed alone, so an Auto sequence goes on to its next step after this; LinkFailure sets
// it and ends the sequence.
void DeviceOperations::CommunicationFailure() {
  view.ShowCommunicationError();
  AppendMsg("   Device Fault!");
  step.result = OperationOutcome::CommunicationFailure;
}

void DeviceOperations::LinkFailure() {
  CommunicationFailure();
  OpFailed = true;
}

// Not a plain query: a lost line is also shown and recorded in step as a link failure.
bool DeviceOperations::LineLost() {
  if (Connected) return false;
  LinkFailure();
  return true;
}

void DeviceOperations::Refuse(const QString& text) {
  SetMsg(text);
  step.result = OperationOutcome::Refused;
  step.reason = text;
}

// Must run before P(), which reads the parameter table at this row.
void DeviceOperations::TakeRow() { row = SelectedDeviceInfo().Algorithm; }

uint8_t DeviceOperations::P(int column) const { return ParamCell(column, row); }

// Returns with the reply still in the port. The caller takes it with ReadReply, or the next
// LinkInStep counts bytes that came in time as stray.
void DeviceOperations::SendAndWait(const QByteArray& frame, int16_t replyLength) {
  if (stopRequested) throw StopRequested{};
  if (!LinkInStep()) throw OutOfStep{};
  // Set before the frame goes out, so that a stop from here on closes the session.
  sessionOpen = true;
  // Counts the reply length asked for, not the bytes that arrive.
  lineUse.bytes += frame.size() + replyLength;
  TxFrame = frame;
  SendFrame();
  ReplyLength = replyLength;
  WaitReply();
}

void DeviceOperations::OperationExchange(const QByteArray& frame, int16_t replyLength) {
  SendAndWait(frame, replyLength);
  ReadReply();
}

void DeviceOperations::SessionExchange(char letter, std::initializer_list<uint8_t> parameters) {
  OperationExchange(Frame(letter, parameters), 1);
  // Only surplus bytes throw; a reply that never came passes here.
  if (RxBytes.size() > 1) throw OutOfStep{};
}

void DeviceOperations::SessionS(int columnA, int columnB) {
  SessionExchange('S', {P(94), P(90), P(91), P(columnA), P(columnB)});
}

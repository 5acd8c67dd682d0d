#pragma once
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "ops/OperationOutcome.h"
#include "ops/OperationTable.h"

class FunctionView;

// The operations of the function window and the variables they report
// through, without the window: what a run sends, waits for and shows.
// Every run starts at Run, which refuses a device outside the design before
// anything is sent; the operations rely on that.
class DeviceOperations {
public:
  static constexpr int MsgLines = 6;

  explicit DeviceOperations(FunctionView& view);

  // The dispatcher of cmdRun_Click without the buttons: the row of the
  // listFunction index (-1: nothing selected). The link is busy until it
  // returns.
  OperationOutcome Run(int index);
  // The outcome the last Run returned.
  const OperationOutcome& Outcome() const { return outcome; }

  // Asks the run in progress to stop before its next exchange; the exchange
  // under way, its reply wait included, is never cut. It only raises a flag,
  // so a handler running inside a wait and a signal handler may call it.
  void RequestStop();

  // Every byte a Verify finds different, in address order. With a handler
  // set, Verify reads on to the chip's end after the first difference
  // (which still ends it as a failure and names its line); without one it
  // stops there, as the function window's does.
  using DifferenceHandler = std::function<void(int32_t address, uint8_t expected, uint8_t found)>;
  void SetDifferenceHandler(DifferenceHandler handler) { onDifference = std::move(handler); }

  // The tick of tmrWait: ends the pause in progress.
  void tmrWait_Timer();

  const QString& MsgText(int line) const { return lblMsg.at(line); }

  int16_t Progress = 0;
  int16_t MsgLine = 0;
  bool OpFailed = false;
  bool WaitDone = false;
  int16_t AutoStep = 0;

  // Program leaves out every block whose image bytes are all FF, which an
  // erased chip already holds: neither its 'D' nor its 'W' goes out. Verify
  // still reads the whole chip, so a skipped block that is not blank fails it.
  bool SkipBlankBlocks = false;
  // The blocks the Program steps of the last Run left out.
  int BlocksSkipped() const { return blocksSkipped; }
  // Whether a 'D' frame of the last Run carried any byte of the buffer from
  // first on for count bytes: once one has gone out, the chip may hold them.
  bool DataSent(int32_t first, int32_t count) const;

  // What the last Run asked of the line: the bytes of its frames and of the
  // replies it waited for, and its fixed pauses. On a line of a given baud
  // rate, 10 bits a byte, no run can be quicker than LimitSeconds.
  struct LineUse {
    int64_t bytes = 0;
    int64_t pausedMs = 0;
    double LimitSeconds(int baud) const { return bytes * 10.0 / baud + pausedMs / 1000.0; }
  };
  const LineUse& LineUsed() const { return lineUse; }

private:
  // The table names the member each operation runs.
  friend const std::vector<OperationInfo>& Operations();

  // Thrown before an exchange once a stop has been asked for; Run catches it.
  struct StopRequested {};
  // Thrown where the link is found out of step: some reply was not what it
  // seemed, so nothing the operation took from the line may be believed.
  // RunStep catches it.
  struct OutOfStep {};

  void ReadDevice();
  void EraseDevice();
  void BlankCheck();
  void ProgramDevice();
  void VerifyDevice();
  void LockDevice();
  void RunAuto();
  void EndSession();
  void Pause(int ms);
  void ShowProgress();

  // Refuses, with its box, a run without a device or on a record outside the design.
  bool DeviceRefused();
  // An operation of the list with its sessions closed as the list closes them.
  void RunListed(Operation operation);
  // One operation without its closing, as an Auto step runs it: Erase once,
  // Lock as many times as its algorithm asks. A link found out of step ends
  // it as a link failure.
  void RunStep(Operation operation);
  void RunOperation(Operation operation);
  void LockRuns();
  // The stop taking effect: the open session closed, the line told.
  void EndStopped();

  // P(c) of the row the running operation took when it started.
  uint8_t P(int column) const;
  void TakeRow();
  // Every frame of an operation goes out through these two, and a stop
  // takes effect here, before the frame: send, then wait for replyLength
  // bytes or the time-out; the exchange also takes what arrived.
  void SendAndWait(const QByteArray& frame, int16_t replyLength);
  void OperationExchange(const QByteArray& frame, int16_t replyLength);
  // Before an outcome is told from the replies: throws OutOfStep unless the
  // line has stayed quiet after the last one.
  void ConfirmQuiet();
  // A success is told only once the unit has shown it is still in step by
  // answering what follows: the next Lock run, or the closing of the
  // session. Until then the text, the progress of 100 and what then does
  // (a Read's store) are held back; a closing that finds the link out of
  // step drops them for the communication failure.
  void ClaimSuccess(const QString& text, std::function<void()> then = nullptr);
  void ConfirmSuccess();
  // A command whose one-byte reply is taken and not looked at. A byte behind
  // it in the same read answers nothing: the link is out of step.
  void SessionExchange(char letter, std::initializer_list<uint8_t> parameters);
  // 'S' with the common columns and the two of the operation's group.
  void SessionS(int columnA, int columnB);
  // Read, Blank check and Verify: the Read opening, then every whole block
  // of the chip through takeBlock, whose false ends the operation at once.
  // True when every block was taken and none failed: the caller's success
  // to claim.
  bool ScanChip(const QString& startText, const std::function<bool(int block)>& takeBlock);
  // Compares the block just read with expected(address); at the first
  // difference the line becomes errorText and the address, and OpFailed is
  // set. With differs, every difference goes there and the block is taken.
  bool BlockMatches(int block, const QString& errorText, const std::function<uint8_t(int address)>& expected,
                    const DifferenceHandler& differs = nullptr);
  // The 'R' exchange of one block; false after a communication failure.
  bool ReadBlock(int block);
  // Whether the leading bytes of the block reply just read fit the echo the
  // first block's reply set up; the first block sets it up.
  bool EchoFits(int block);
  // The box and "Device Fault!" on the line.
  void CommunicationFailure();
  // The same for a line that is gone or a command nothing answered: nothing
  // further can be trusted to work, so OpFailed ends an Auto sequence too.
  void LinkFailure();
  // True (after LinkFailure) when the line was lost before the operation starts.
  bool LineLost();
  void Refuse(const QString& text);
  void EraseVariantA();
  void EraseVariantB();
  // After a 'W' reply of 'E': the address bytes, which may still be on their
  // way, as text; RxBytes then holds the whole reply.
  QString ProgramErrorAddress();

  void SetMsg(const QString& text);
  void AppendMsg(const QString& text);

  FunctionView& view;
  std::array<QString, MsgLines> lblMsg;
  int row = 0;
  // The run's outcome, and that of the operation (the Auto step) running now.
  OperationOutcome outcome;
  OperationOutcome step;
  // A session command has gone out since the last EndSession.
  bool sessionOpen = false;
  DifferenceHandler onDifference;
  // The text ClaimSuccess is holding back (empty when none), and what is to
  // follow it.
  QString unconfirmed;
  std::function<void()> onConfirmed;
  // The ways of echoing its command the first block reply of the scan
  // matched, one bit each; 0: the unit echoes nothing, nothing is checked.
  unsigned blockEchoes = 0;
  int blocksSkipped = 0;
  // The buffer ranges, first and end, the 'D' frames of the last Run carried.
  std::vector<std::pair<int32_t, int32_t>> dataSent;
  LineUse lineUse;
  std::atomic<bool> stopRequested{false};
  static_assert(std::atomic<bool>::is_always_lock_free, "RequestStop must be safe in a signal handler");
};

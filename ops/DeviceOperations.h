#pragma once
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>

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
  // listFunction index (-1: nothing selected).
  void Run(int index);

  // The tick of tmrWait: ends the pause in progress.
  void tmrWait_Timer();

  const QString& MsgText(int line) const { return lblMsg.at(line); }

  int16_t Progress = 0;
  int16_t MsgLine = 0;
  bool OpFailed = false;
  bool WaitDone = false;
  int16_t AutoStep = 0;

private:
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

  // One step of the auto sequence by its code; Lock as many times as its algorithm asks.
  void RunStep(int code);
  void LockRuns();

  // P(c) of the row the running operation took when it started.
  uint8_t P(int column) const;
  void TakeRow();
  // A command whose one-byte reply is taken and not looked at.
  void SessionExchange(char letter, std::initializer_list<uint8_t> parameters);
  // 'S' with the common columns and the two of the operation's group.
  void SessionS(int columnA, int columnB);
  // Read, Blank check and Verify: the Read opening, then every whole block
  // of the chip through takeBlock, whose false ends the operation at once.
  // True when every block was taken and the line ends in "OK!".
  bool ScanChip(const QString& startText, const std::function<bool(int block)>& takeBlock);
  // Compares the block just read with expected(address); at the first
  // difference the line becomes errorText and the address, and OpFailed is set.
  bool BlockMatches(int block, const QString& errorText, const std::function<uint8_t(int address)>& expected);
  // The 'R' exchange of one block; false after a communication failure.
  bool ReadBlock(int block);
  void CommunicationFailure();
  void EraseVariantA();
  void EraseVariantB();
  // After a 'W' reply of 'E': the address bytes, which may still be on their way.
  QString ProgramErrorAddress();

  void SetMsg(const QString& text);
  void AppendMsg(const QString& text);

  FunctionView& view;
  std::array<QString, MsgLines> lblMsg;
  int row = 0;
};

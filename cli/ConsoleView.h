#pragma once
#include <QTimer>
#include <utility>

#include "ops/FunctionView.h"

class Console;
class DeviceOperations;

// The function window for a shell. A message line is printed once it is
// final: when the operation moves on to another line (or, in an Auto
// sequence, to the next step, which may share the last line) or when the
// run ends. Progress goes to the console's meter.
class ConsoleView : public FunctionView {
public:
  explicit ConsoleView(Console& console);

  void Attach(DeviceOperations& operations) { ops = &operations; }
  // The run has ended: the line still open is final; detail follows it
  // where a failure is told on stderr.
  void Finish(const QString& detail = {});

  void ShowMsg(int line, const QString& text) override;
  void DrawProgress(int progress) override;
  void ShowCommunicationError() override;
  void ShowDeviceRefused(const QString& prompt) override;
  void CloseAndShowBuffer() override;
  void StartWaitTimer(int ms) override;
  void StepEnded(const OperationOutcome& outcome) override;

private:
  // Which line, for which Auto step, the open text belongs to.
  using LineKey = std::pair<int, int>;

  Console& console;
  DeviceOperations* ops = nullptr;
  QTimer tmrWait;
  LineKey openKey{-1, -1};
  QString openText;
  // How the open line's step ended, once it has.
  QString openOutcome;
};

#pragma once
#include <QString>

#include "ops/OperationOutcome.h"

// What the device operations show while they run. The function window draws
// it; a test or a fuzzer can stand in for the window.
class FunctionView {
public:
  virtual ~FunctionView() = default;
  // lblMsg(line) := text.
  virtual void ShowMsg(int line, const QString& text) = 0;
  // lblProgress and shpProgress for a progress of 0 to 100.
  virtual void DrawProgress(int progress) = 0;
  // The "Communication Error!" box; returns once the user has closed it.
  virtual void ShowCommunicationError() = 0;
  // Why the selected device cannot be driven; returns once the user has closed it.
  virtual void ShowDeviceRefused(const QString& prompt) = 0;
  // After a successful Read: the function window closes and the buffer editor
  // opens afresh. The run goes on with the window closed.
  virtual void CloseAndShowBuffer() = 0;
  // Starts tmrWait with this interval; its tick calls tmrWait_Timer of the operations.
  virtual void StartWaitTimer(int ms) = 0;
  // An operation, or a step of the Auto sequence, has ended: the line it
  // showed last is its final one. The window needs nothing of it.
  virtual void StepEnded(const OperationOutcome& outcome) { (void)outcome; }
};

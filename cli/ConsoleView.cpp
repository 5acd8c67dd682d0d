#include "cli/ConsoleView.h"

#include "app/modFunc.h"
#include "cli/Console.h"
#include "ops/DeviceOperations.h"

ConsoleView::ConsoleView(Console& console) : console(console) {
  // A coarse timer may tick a little early; a pause lasts at least its time.
  tmrWait.setTimerType(Qt::PreciseTimer);
  QObject::connect(&tmrWait, &QTimer::timeout, [this] {
    tmrWait.stop();
    if (ops) ops->tmrWait_Timer();
  });
}

void ConsoleView::ShowMsg(int line, const QString& text) {
  const LineKey key{line, ops ? int(ops->AutoStep) : 0};
  if (text.isEmpty()) {
    // The lines cleared at the start of a run.
    if (key == openKey) openText.clear();
    return;
  }
  if (key != openKey) {
    Finish();
    console.StepStarted(text);
    openOutcome.clear();
  }
  openKey = key;
  openText = text;
}

void ConsoleView::Finish(const QString& detail) {
  if (!openText.isEmpty()) console.MessageLine(openText, openOutcome, detail);
  openText.clear();
  openOutcome.clear();
  openKey = {-1, -1};
}

void ConsoleView::StepEnded(const OperationOutcome& outcome) {
  // An Auto step that showed no line of its own ends no other step's line.
  if (openText.isEmpty() || !ops || openKey.second != int(ops->AutoStep)) return;
  openOutcome = OutcomeCode(outcome.result, !modFunc::Connected);
}

void ConsoleView::DrawProgress(int progress) {
  // Run shows 0 before any operation has named itself on a line.
  if (!openText.isEmpty()) console.Progress(openText, progress);
}

void ConsoleView::ShowCommunicationError() { console.Error("Communication Error!"); }

void ConsoleView::ShowDeviceRefused(const QString& prompt) { console.Error(prompt); }

void ConsoleView::CloseAndShowBuffer() {}

void ConsoleView::StartWaitTimer(int ms) {
  tmrWait.setInterval(ms);
  tmrWait.start();
}

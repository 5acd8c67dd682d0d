#pragma once
#include <QDialog>
#include <array>

#include <QElapsedTimer>

#include "ops/DeviceOperations.h"
#include "ops/FunctionView.h"
#include "ops/RunClock.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

// Where the user runs the device operations: the list, the chip and buffer
// range, six message lines, the progress bar, Run and Close. The operations
// themselves live in DeviceOperations; this window draws what they report.
class frmFunction : public QDialog, public FunctionView {
  Q_OBJECT

public:
  explicit frmFunction(QWidget* owner);

  DeviceOperations& Ops() { return ops; }
  // True from the click on Run until the dispatcher has re-enabled the buttons.
  bool Running() const { return running; }

  void cmdRun_Click();
  // Close; while an operation runs the button reads "Stop" and stops it
  // before its next exchange.
  void cmdClose_Click();
  // Esc: the same as the button.
  void reject() override;

  void ShowMsg(int line, const QString& text) override;
  void DrawProgress(int progress) override;
  void ShowCommunicationError() override;
  void ShowDeviceRefused(const QString& prompt) override;
  void CloseAndShowBuffer() override;
  void StartWaitTimer(int ms) override;

  QListWidget* listFunction;
  QLabel* Label1;
  QLineEdit* txtChipStart;
  QLabel* Label2;
  QLineEdit* txtChipEnd;
  QLabel* Label3;
  QLineEdit* txtBufferStart;
  QLabel* Label4;
  QLineEdit* txtBufferEnd;
  // Program leaves out the blocks of the image that are all FF; the choice
  // lasts from one run of the program to the next.
  QCheckBox* chkSkipBlank;
  QGroupBox* Frame1;
  std::array<QLabel*, DeviceOperations::MsgLines> lblMsg;
  QFrame* shpBG;
  QFrame* shpProgress;
  QLabel* lblProgress;
  // Elapsed time and time left during a run, the time it took after it.
  QLabel* lblTime;
  QPushButton* cmdRun;
  QPushButton* cmdClose;
  QTimer* tmrWait;
  // Keeps lblTime counting between two progress values.
  QTimer* tmrTime;

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void Form_Load();
  // An open job names the window and fixes what Program skips.
  void ShowJob();
  void tmrWait_Timer();
  // While a run goes on after the window has closed itself, the main
  // window's menus and editor take no input, so that nothing starts a second
  // exchange or changes the buffer under the remaining steps.
  void BlockMainWindow(bool block);
  void ShowRunTime();

  DeviceOperations ops;
  RunClock clock;
  QElapsedTimer clockBase;
  bool running = false;
  // The run is the Auto sequence, whose later steps still report here.
  bool runningAuto = false;
  bool mainWindowBlocked = false;
  // The open job decides "Skip blank blocks", not the user.
  bool skipBlankFixed = false;
};

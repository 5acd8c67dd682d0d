#include "ui/frmFunction.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include "app/modFunc.h"
#include "buffer/BufferHistory.h"
#include "buffer/HexText.h"
#include "buffer/ReferenceImage.h"
#include "ops/OperationTable.h"
#include "ops/ProgressMath.h"
#include "ui/MsgBox.h"
#include "ui/mdiMain.h"

using namespace modFunc;

namespace {

constexpr int ProgressBarWidthPixels = 300;
constexpr int ProgressBarHeightPixels = 18;

QLineEdit* RangeBox(QWidget* owner) {
  // Nothing reads the range: every operation covers the whole chip.
  auto* box = new QLineEdit(owner);
  box->setReadOnly(true);
  box->setMaximumWidth(box->fontMetrics().horizontalAdvance("0000000") + 12);
  return box;
}

}  // namespace

frmFunction::frmFunction(QWidget* owner)
    : QDialog(owner),
      listFunction(new QListWidget(this)),
      Label1(new QLabel("Chip Start", this)),
      txtChipStart(RangeBox(this)),
      Label2(new QLabel("Chip End", this)),
      txtChipEnd(RangeBox(this)),
      Label3(new QLabel("Buffer Start", this)),
      txtBufferStart(RangeBox(this)),
      Label4(new QLabel("Buffer End", this)),
      txtBufferEnd(RangeBox(this)),
      chkSkipBlank(new QCheckBox("Skip blank blocks", this)),
      Frame1(new QGroupBox("Message:", this)),
      shpBG(new QFrame(this)),
      shpProgress(new QFrame(shpBG)),
      lblProgress(new QLabel("0%", this)),
      lblTime(new QLabel(this)),
      cmdRun(new QPushButton("Run", this)),
      cmdClose(new QPushButton("Close", this)),
      tmrWait(new QTimer(this)),
      tmrTime(new QTimer(this)),
      ops(*this) {
  setWindowTitle("Function");

  auto* range = new QGridLayout;
  const std::array<std::pair<QLabel*, QLineEdit*>, 4> rows{
      {{Label1, txtChipStart}, {Label2, txtChipEnd}, {Label3, txtBufferStart}, {Label4, txtBufferEnd}}};
  for (int i = 0; i < int(rows.size()); ++i) {
    range->addWidget(rows[i].first, i, 0);
    range->addWidget(rows[i].second, i, 1);
  }
  range->addWidget(chkSkipBlank, int(rows.size()), 0, 1, 2);
  range->setRowStretch(int(rows.size()) + 1, 1);
  auto* top = new QHBoxLayout;
  top->addWidget(listFunction, 1);
  top->addLayout(range);

  auto* messages = new QVBoxLayout(Frame1);
  for (int i = 0; i < int(lblMsg.size()); ++i) {
    lblMsg[i] = new QLabel(Frame1);
    lblMsg[i]->setTextFormat(Qt::PlainText);
    lblMsg[i]->setMinimumWidth(ProgressBarWidthPixels);
    messages->addWidget(lblMsg[i]);
  }

  shpBG->setFixedSize(ProgressBarWidthPixels, ProgressBarHeightPixels);
  shpBG->setStyleSheet("background-color: white; border: 1px solid gray;");
  shpProgress->setStyleSheet("background-color: navy; border: none;");
  lblProgress->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  lblProgress->setMinimumWidth(lblProgress->fontMetrics().horizontalAdvance("100%"));
  auto* bar = new QHBoxLayout;
  bar->addWidget(shpBG);
  bar->addWidget(lblProgress);
  // Wide enough for the usual texts, so that the window keeps its size as they change.
  lblTime->setMinimumWidth(lblTime->fontMetrics().horizontalAdvance("00:00 elapsed, about 00:00 left"));
  bar->addWidget(lblTime);
  bar->addStretch();

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdRun);
  buttons->addWidget(cmdClose);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(Frame1);
  layout->addLayout(bar);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  cmdRun->setDefault(true);
  // A coarse timer may tick a little early; a pause lasts at least its time.
  tmrWait->setTimerType(Qt::PreciseTimer);
  connect(cmdRun, &QPushButton::clicked, this, &frmFunction::cmdRun_Click);
  connect(cmdClose, &QPushButton::clicked, this, &frmFunction::cmdClose_Click);
  connect(tmrWait, &QTimer::timeout, this, &frmFunction::tmrWait_Timer);
  connect(chkSkipBlank, &QCheckBox::toggled, this, [this](bool skip) {
    ops.SkipBlankBlocks = skip;
    if (mdiMain* main = mdiMain::Instance()) main->NoteSkipBlankBlocks(skip);
  });
  tmrTime->setInterval(500);
  connect(tmrTime, &QTimer::timeout, this, &frmFunction::ShowRunTime);
  clockBase.start();
  Form_Load();
  ShowJob();
  // Every entry in view, without a scroll bar.
  listFunction->setFixedHeight(listFunction->sizeHintForRow(0) * listFunction->count() +
                               2 * listFunction->frameWidth());
}

void frmFunction::Form_Load() {
  for (const OperationInfo& operation : Operations()) listFunction->addItem(operation.caption);
  listFunction->setCurrentRow(0);
  ops.Progress = 0;
  shpProgress->setGeometry(0, 0, 0, shpBG->height());
  const QString end = Hex4(SelectedDeviceInfo().Size);
  txtChipStart->setText("0000");
  txtChipEnd->setText(end);
  txtBufferStart->setText("0000");
  txtBufferEnd->setText(end);
  cmdRun->setEnabled(Connected);
  const mdiMain* main = mdiMain::Instance();
  chkSkipBlank->setChecked(main && main->Recent().SkipBlankBlocks());
  ops.SkipBlankBlocks = chkSkipBlank->isChecked();
}

void frmFunction::ShowJob() {
  const mdiMain* main = mdiMain::Instance();
  const Job* job = main ? main->OpenedJob() : nullptr;
  if (!job) return;
  setWindowTitle("Function - " + job->name);
  skipBlankFixed = true;
  // Without its signal: the user's own choice in recent.cfg stays.
  const QSignalBlocker quiet(chkSkipBlank);
  chkSkipBlank->setChecked(job->skipBlank);
  chkSkipBlank->setEnabled(false);
  ops.SkipBlankBlocks = job->skipBlank;
}

void frmFunction::cmdRun_Click() {
  // The job as it was made, or nothing at all reaches the unit.
  if (mdiMain* main = mdiMain::Instance(); main && main->JobRefusesRun(this)) return;
  const BufferHistory::Change change;
  running = true;
  // The focus Run leaves would land on Stop, where a second Enter would end the run.
  if (cmdRun->hasFocus()) listFunction->setFocus();
  cmdRun->setEnabled(false);
  cmdClose->setEnabled(false);
  // What Program skips stays as it was when the run started.
  chkSkipBlank->setEnabled(false);
  // The line was lost since the window opened: the unit is looked for
  // again, and nothing runs unless it answers.
  mdiMain* main = mdiMain::Instance();
  if (!Connected && main) main->ConnectProgrammer();
  if (Connected) {
    const QList<QListWidgetItem*> selected = listFunction->selectedItems();
    const int index = selected.isEmpty() ? -1 : listFunction->row(selected.first());
    runningAuto = OperationAtRow(index) == Operation::Auto;
    clock.Start(clockBase.elapsed());
    if (runningAuto) clock.PlanSteps(AutoSequenceWork(SelectedDeviceInfo().Size));
    tmrTime->start();
    // Only now: Run forgets a stop asked for before it started.
    cmdClose->setText("Stop");
    cmdClose->setEnabled(true);
    ops.Run(index);
    cmdClose->setText("Close");
    tmrTime->stop();
    clock.Finish(clockBase.elapsed());
    ShowRunTime();
  }
  cmdRun->setEnabled(true);
  cmdClose->setEnabled(true);
  chkSkipBlank->setEnabled(!skipBlankFixed);
  running = false;
  runningAuto = false;
  BlockMainWindow(false);
}

void frmFunction::cmdClose_Click() { reject(); }

void frmFunction::reject() {
  if (!running) {
    QDialog::reject();
    return;
  }
  // While the unit is looked for again the button is disabled and Esc does nothing.
  if (!cmdClose->isEnabled()) return;
  ops.RequestStop();
  // Asked once is enough: the run ends before its next exchange.
  cmdClose->setEnabled(false);
}

void frmFunction::closeEvent(QCloseEvent* event) {
  if (running)
    event->ignore();
  else
    QDialog::closeEvent(event);
}

void frmFunction::tmrWait_Timer() {
  tmrWait->stop();
  ops.tmrWait_Timer();
}

void frmFunction::StartWaitTimer(int ms) {
  tmrWait->setInterval(ms);
  tmrWait->start();
}

void frmFunction::ShowMsg(int line, const QString& text) { lblMsg.at(line)->setText(text); }

void frmFunction::DrawProgress(int progress) {
  lblProgress->setText(QString::number(progress) + "%");
  const int width = qRound(ProgressBarWidth(progress, float(shpBG->width())));
  shpProgress->setGeometry(0, 0, width, shpBG->height());
  clock.ProgressShown(progress, clockBase.elapsed(), ops.AutoStep - 1);
  ShowRunTime();
}

void frmFunction::ShowRunTime() { lblTime->setText(clock.Text(clockBase.elapsed())); }

void frmFunction::ShowCommunicationError() {
  MsgBox(this, "Communication Error!", "Device Error", QMessageBox::Critical);
}

void frmFunction::ShowDeviceRefused(const QString& prompt) {
  MsgBox(this, prompt, "Device Not Supported", QMessageBox::Critical);
}

void frmFunction::CloseAndShowBuffer() {
  SetReferenceImage();
  mdiMain* main = mdiMain::Instance();
  if (runningAuto) {
    // The steps after the Read report on this window's lines, so it stays
    // in front of the fresh editor until the sequence has ended.
    if (main) main->ShowBufferEditor();
    raise();
    activateWindow();
    return;
  }
  // Only hidden: this window's handler is still running and its timer still
  // serves the pauses of the session's end.
  QDialog::done(QDialog::Accepted);
  BlockMainWindow(true);
  if (main) main->ShowBufferEditor();
}

void frmFunction::BlockMainWindow(bool block) {
  mdiMain* main = mdiMain::Instance();
  if (!main || block == mainWindowBlocked) return;
  mainWindowBlocked = block;
  main->menuBar()->setEnabled(!block);
  main->mdiArea()->setEnabled(!block);
  // A disabled editor could not take the keyboard when the Read opened it.
  if (!block) main->FocusBufferEditor();
}

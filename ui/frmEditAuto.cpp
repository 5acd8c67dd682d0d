#include "ui/frmEditAuto.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/SettingsFiles.h"
#include "app/TextItems.h"
#include "app/modFunc.h"
#include "ops/OperationTable.h"
#include "ui/MsgBox.h"

using namespace modFunc;

namespace {

// An entry of either list carries the step code it stands for, so that OK
// never has to tell a step by its text.
constexpr int StepCodeRole = Qt::UserRole;

void AddStep(QListWidget* list, const OperationInfo& step) {
  auto* entry = new QListWidgetItem(step.caption, list);
  entry->setData(StepCodeRole, *step.autoCode);
}

}  // namespace

frmEditAuto::frmEditAuto(QWidget* owner)
    : QDialog(owner),
      lstIn(new QListWidget(this)),
      lstOut(new QListWidget(this)),
      cmdMoveRight(new QPushButton(">", this)),
      cmdMoveLeft(new QPushButton("<", this)),
      cmdMoveLeftAll(new QPushButton("<<", this)),
      cmdOk(new QPushButton("OK", this)),
      cmdCancel(new QPushButton("Cancel", this)) {
  setWindowTitle("Edit Auto");

  auto* moves = new QVBoxLayout;
  moves->addStretch();
  for (QPushButton* button : {cmdMoveRight, cmdMoveLeft, cmdMoveLeftAll}) {
    button->setAutoDefault(false);
    button->setFixedWidth(button->fontMetrics().horizontalAdvance("<<") + 32);
    moves->addWidget(button);
  }
  moves->addStretch();
  // Room for a dozen steps before the list scrolls.
  const int listHeight = lstOut->fontMetrics().lineSpacing() * 12;
  for (QListWidget* list : {lstIn, lstOut}) list->setFixedSize(lstOut->fontMetrics().horizontalAdvance("Program") * 3, listHeight);
  auto* lists = new QHBoxLayout;
  lists->addWidget(lstIn);
  lists->addLayout(moves);
  lists->addWidget(lstOut);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdOk);
  buttons->addWidget(cmdCancel);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(lists);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  cmdOk->setDefault(true);
  connect(cmdMoveRight, &QPushButton::clicked, this, &frmEditAuto::cmdMoveRight_Click);
  connect(cmdMoveLeft, &QPushButton::clicked, this, &frmEditAuto::cmdMoveLeft_Click);
  connect(cmdMoveLeftAll, &QPushButton::clicked, this, &frmEditAuto::cmdMoveLeftAll_Click);
  connect(cmdOk, &QPushButton::clicked, this, &frmEditAuto::cmdOk_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmEditAuto::cmdCancel_Click);
  Form_Load();
}

void frmEditAuto::Form_Load() {
  // Read is not offered: a step of it can only come from auto.cfg.
  for (const OperationInfo& step : AutoStepOperations())
    if (step.operation != Operation::Read) AddStep(lstIn, step);
  lstIn->setCurrentRow(0);
  for (int k = 1; k <= AutoCount && k <= MaxAutoSteps; ++k)
    if (const std::optional<Operation> step = OperationOfAutoCode(AutoSteps[k]))
      AddStep(lstOut, OperationInfoOf(*step));
  // A stored code that names no step has no entry, and OK stores what the
  // list shows; counting it would store entries that are not there.
  StepCount = lstOut->count();
  EnableMoves();
}

void frmEditAuto::EnableMoves() {
  cmdMoveRight->setEnabled(lstOut->count() < MaxAutoSteps);
  cmdMoveLeft->setEnabled(lstOut->count() > 0);
  cmdMoveLeftAll->setEnabled(lstOut->count() > 0);
}

void frmEditAuto::cmdMoveRight_Click() {
  const QList<QListWidgetItem*> selected = lstIn->selectedItems();
  if (selected.isEmpty() || lstOut->count() >= MaxAutoSteps) return;
  lstOut->addItem(selected.first()->clone());
  StepCount += 1;
  EnableMoves();
}

void frmEditAuto::cmdMoveLeft_Click() {
  const QList<QListWidgetItem*> selected = lstOut->selectedItems();
  if (!selected.isEmpty()) {
    delete lstOut->takeItem(lstOut->row(selected.first()));
    StepCount -= 1;
    // Like a fresh list: the next "<" needs a new choice.
    lstOut->clearSelection();
  }
  EnableMoves();
}

void frmEditAuto::cmdMoveLeftAll_Click() {
  lstOut->clear();
  StepCount = 0;
  EnableMoves();
}

void frmEditAuto::cmdOk_Click() {
  const int16_t countBefore = AutoCount;
  const auto stepsBefore = AutoSteps;
  AutoCount = int16_t(StepCount);
  for (int k = 1; k <= AutoCount; ++k) AutoSteps[k] = int16_t(lstOut->item(k - 1)->data(StepCodeRole).toInt());
  if (const auto problem = SaveAuto()) {
    // The sequence in use stays the one in the file; the editor stays open.
    AutoCount = countBefore;
    AutoSteps = stepsBefore;
    MsgBox(this, "The auto sequence could not be saved.\n\n" + problem->Message(), "Auto Sequence Not Saved",
           QMessageBox::Critical);
    return;
  }
  accept();
}

void frmEditAuto::cmdCancel_Click() { reject(); }

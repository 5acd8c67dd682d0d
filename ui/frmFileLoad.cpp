#include "ui/frmFileLoad.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "buffer/HexText.h"
#include "files/LoadOptions.h"

using namespace modFunc;

frmFileLoad::frmFileLoad(QWidget* owner, const QString& fileName)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint),
      Frame1(new QGroupBox("File Type:", this)),
      Option1(new QRadioButton("Intel Hex", Frame1)),
      Option2(new QRadioButton("Binary", Frame1)),
      Frame2(new QGroupBox("Load Offset:", this)),
      Label1(new QLabel("Buffer Address (HEX):", Frame2)),
      txtBuffer(new QLineEdit("0", Frame2)),
      Label2(new QLabel("File Address (HEX):", Frame2)),
      txtFile(new QLineEdit("0", Frame2)),
      cmdCancel(new QPushButton("Cancel", this)),
      cmdOk(new QPushButton("OK", this)) {
  auto* types = new QVBoxLayout(Frame1);
  types->addWidget(Option1);
  types->addWidget(Option2);
  types->addStretch();

  auto* offsets = new QVBoxLayout(Frame2);
  offsets->addWidget(Label1);
  offsets->addWidget(txtBuffer);
  offsets->addWidget(Label2);
  offsets->addWidget(txtFile);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cmdCancel);
  buttons->addStretch();
  buttons->addWidget(cmdOk);

  auto* layout = new QGridLayout(this);
  layout->addWidget(Frame1, 0, 0);
  layout->addWidget(Frame2, 0, 1);
  layout->addLayout(buttons, 1, 0, 1, 2);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  cmdOk->setDefault(true);
  connect(cmdOk, &QPushButton::clicked, this, &frmFileLoad::cmdOk_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmFileLoad::cmdCancel_Click);
  Form_Load(fileName);
}

void frmFileLoad::Form_Load(const QString& fileName) {
  // Only the two spellings of the writer's own files count: "x.Hex" opens as binary.
  const QString tail = fileName.right(3);
  if (tail == "HEX" || tail == "hex")
    Option1->setChecked(true);
  else
    Option2->setChecked(true);
}

void frmFileLoad::cmdOk_Click() {
  FileIsHex = Option1->isChecked();
  BufferOffset = LeadingHexValue(txtBuffer->text()).value_or(0);
  FileOffset = LeadingHexValue(txtFile->text()).value_or(0);
  FileCancelled = false;
  accept();
}

void frmFileLoad::cmdCancel_Click() { reject(); }

void frmFileLoad::reject() {
  FileCancelled = true;
  QDialog::reject();
}

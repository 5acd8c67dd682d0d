/*
 * Lets the user choose the COM number and shows which device of this machine it stands for. The
 * list position is always one less than the number, and each change of position looks the device
 * up again. The shared ComPort is written only by OK, so Cancel leaves it as it was.
 */
#include "ui/frmSettings.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/modFunc.h"
#include "link/ComPortName.h"

using namespace modFunc;

constexpr int PortCount = 16;

frmSettings::frmSettings(QWidget* owner)
    : QDialog(owner),
      Frame1(new QGroupBox("Select Port:", this)),
      cmbCOM(new QComboBox(Frame1)),
      lblDevice(new QLabel(Frame1)),
      cmdCancel(new QPushButton("Cancel", this)),
      cmdOk(new QPushButton("OK", this)) {
  setWindowTitle("Settings");

  auto* portRow = new QHBoxLayout(Frame1);
  portRow->addWidget(cmbCOM);
  portRow->addSpacing(8);
  portRow->addWidget(lblDevice, 1);
  lblDevice->setMinimumWidth(lblDevice->fontMetrics().horizontalAdvance("Device: /dev/ttyUSB10  "));
  lblDevice->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lblDevice->setTextFormat(Qt::PlainText);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdCancel);
  buttons->addWidget(cmdOk);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Frame1);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  cmdOk->setDefault(true);
  connect(cmbCOM, &QComboBox::currentIndexChanged, this, &frmSettings::cmbCOM_Click);
  connect(cmdOk, &QPushButton::clicked, this, &frmSettings::cmdOk_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmSettings::cmdCancel_Click);
  Form_Load();
}

void frmSettings::Form_Load() {
  for (int n = 1; n <= PortCount; ++n) cmbCOM->addItem(QString("COM%1").arg(n));
  // COM3 sits at position 2. A number outside the list leaves nothing chosen.
  cmbCOM->setCurrentIndex(ComPort - 1);
  // The combo box signals only a change of position; the direct call fills the label even when the
  // line above changed nothing.
  cmbCOM_Click();
}

void frmSettings::cmbCOM_Click() {
  // With nothing chosen the position is -1 and n is 0, which is no port, so no device is looked
  // up.
  const int n = cmbCOM->currentIndex() + 1;
  const QString device = n >= 1 ? ComPortDevice(n) : QString();
  lblDevice->setText(device.isEmpty() ? QString("Device: none present") : "Device: " + device);
}

void frmSettings::cmdOk_Click() {
  // The list offers 1 to 16 only; with nothing chosen the port stays as it was.
  if (cmbCOM->currentIndex() >= 0) ComPort = int16_t(cmbCOM->currentIndex() + 1);
  accept();
}

void frmSettings::cmdCancel_Click() { reject(); }

/*
 * Asks for a hexadecimal address and keeps it only if it lies below the range given to the
 * constructor. The caret's address starts out selected, so typing replaces it. OK checks the text:
 * a refused entry leaves the dialog open for another try, an accepted one is stored before the
 * dialog closes.
 */
#include "ui/frmGoTo.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "buffer/BufferFill.h"
#include "buffer/HexText.h"
#include "ui/MsgBox.h"

using namespace modFunc;

frmGoTo::frmGoTo(QWidget* owner, int32_t caretAddress, int32_t range)
    : QDialog(owner),
      Label1(new QLabel("Address:")),
      txtAddress(new QLineEdit(Hex4(caretAddress))),
      cmdCancel(new QPushButton("Cancel")),
      cmdOk(new QPushButton("OK")),
      range(range) {
  setWindowTitle("Go To");
  txtAddress->setFixedWidth(txtAddress->fontMetrics().horizontalAdvance(QString(6, 'W')));
  txtAddress->selectAll();
  auto* row = new QHBoxLayout;
  row->addWidget(Label1);
  row->addWidget(txtAddress);
  row->addWidget(new QLabel("H"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cmdCancel);
  buttons->addStretch();
  buttons->addWidget(cmdOk);
  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addLayout(row);
  layout->addLayout(buttons);
  cmdOk->setDefault(true);
  connect(cmdOk, &QPushButton::clicked, this, &frmGoTo::cmdOk_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmGoTo::cmdOk_Click() {
  const std::optional<int64_t> entered = HexNumberValue(txtAddress->text().trimmed());
  // The comparison is made in 64 bits, before the cast below, so 100000000H is refused instead of
  // wrapping to 0. With a range of 2048, 7FF passes and 800 does not.
  if (!entered || *entered >= range) {
    const QString why = range > 0 ? QString("The address must be a hexadecimal number from 0000H to %1H.")
                                        .arg(Hex4(range - 1))
                                  : QString("The selected device has no address to go to.");
    MsgBox(this, why, "Go To", QMessageBox::Critical);
    txtAddress->setFocus();
    txtAddress->selectAll();
    return;
  }
  address = int32_t(*entered);
  accept();
}

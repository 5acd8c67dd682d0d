/*
 * Collects a byte value, a start and a length in hexadecimal and passes them on through the fill
 * globals; the fill itself is not done here. The constructor builds the boxes and clears the
 * confirmation. OK parses start and length, checks them as a range, and only then writes the
 * globals and closes the dialog. A refused entry leaves the dialog open with the offending box
 * selected.
 */
#include "ui/frmBufferFill.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "buffer/Buffer.h"
#include "buffer/BufferFill.h"
#include "buffer/HexText.h"
#include "ui/DialogLayout.h"
#include "ui/MsgBox.h"

using namespace modFunc;

namespace {

QLineEdit* HexBox(const QString& text, int maxLength) {
  auto* box = new QLineEdit(text);
  box->setMaxLength(maxLength);
  box->setFixedWidth(box->fontMetrics().horizontalAdvance(QString(6, 'W')));
  return box;
}

}  // namespace

frmBufferFill::frmBufferFill(QWidget* owner)
    : QDialog(owner),
      Label1(new QLabel("Fill with:")),
      txtFillWith(HexBox("FF", 2)),
      Label3(new QLabel("Start:")),
      txtStart(HexBox("0000", 4)),
      Label4(new QLabel("Length:")),
      txtLength(HexBox("1", 4)),
      cmdCancel(new QPushButton("Cancel")),
      cmdOk(new QPushButton("OK")) {
  setWindowTitle("Buffer Fill");
  auto* rows = new QGridLayout;
  const struct {
    QLabel* label;
    QLineEdit* box;
  } design[] = {{Label1, txtFillWith}, {Label3, txtStart}, {Label4, txtLength}};
  for (int row = 0; row < 3; ++row) {
    rows->addWidget(design[row].label, row, 0);
    rows->addWidget(design[row].box, row, 1);
    rows->addWidget(new QLabel("H"), row, 2);
  }
  QVBoxLayout* layout = FixedDialogColumn(this);
  layout->addLayout(rows);
  AddButtonRow(layout, cmdCancel, cmdOk);
  cmdOk->setDefault(true);
  connect(cmdOk, &QPushButton::clicked, this, &frmBufferFill::cmdOk_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmBufferFill::cmdCancel_Click);
  Form_Load();
}

// Clearing FillConfirmed on construction is what makes Cancel work: cmdCancel_Click writes no
// global, so the flag stays false unless cmdOk_Click reaches its end.
void frmBufferFill::Form_Load() {
  FillConfirmed = false;
  FillValue = 0xFF;
}

void frmBufferFill::cmdOk_Click() {
  const std::optional<int64_t> start = HexNumberValue(txtStart->text());
  if (!start) {
    Refuse(txtStart, "The Start box must hold a hexadecimal address from 0 to FFFF.");
    return;
  }
  const std::optional<int64_t> length = HexNumberValue(txtLength->text());
  if (!length) {
    Refuse(txtLength, "The Length box must hold a hexadecimal number of bytes from 0 to FFFF.");
    return;
  }
  // Each number can be acceptable while the two together are not. The message names the last byte
  // they would reach: start FF00 and length 200 give FF00 + 200 - 1 = 100FF.
  if (!FillRangeFits(*start, *length)) {
    Refuse(txtLength, QString("Start %1H and length %2H reach address %3H, above the end of the buffer at %4H."
                              " Nothing was filled.")
                          .arg(Hex4(int32_t(*start)), Hex4(int32_t(*length)), HexPlain(*start + *length - 1),
                               HexPlain(BufferLastAddress)));
    return;
  }
  // Read afresh on every OK, so that an entry refused above leaves no trace.
  const QString fillWith = txtFillWith->text();
  // This box is not refused like the other two: empty means FF, and text that yields no leading
  // hex value means 0.
  FillValue = fillWith.isEmpty() ? uint8_t(0xFF) : uint8_t(LeadingHexValue(fillWith).value_or(0));
  FillStart = int32_t(*start);
  FillLength = int32_t(*length);
  FillConfirmed = true;
  accept();
}

void frmBufferFill::cmdCancel_Click() { reject(); }

void frmBufferFill::Refuse(QLineEdit* box, const QString& why) {
  MsgBox(this, why, "Buffer Fill", QMessageBox::Critical);
  box->setFocus();
  box->selectAll();
}

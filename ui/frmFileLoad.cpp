/*
 * Asks for a file's type and, for a load, the two offsets, and leaves the answers in globals. The
 * constructor makes one radio button for each entry of the format table, then Form_Load preselects
 * the one matching the file name. OK reads both offsets before it stores anything, so a refused
 * box leaves the globals as they were. Cancelling in any way ends in reject(), which sets
 * FileCancelled.
 */
#include "ui/frmFileLoad.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "buffer/BufferFill.h"
#include "files/FileFormat.h"
#include "files/LoadOptions.h"
#include "ui/MsgBox.h"

using namespace modFunc;

frmFileLoad::frmFileLoad(QWidget* owner, const QString& fileName, Purpose purpose)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint),
      lblFileName(new QLabel(this)),
      Frame1(new QGroupBox("File Type:", this)),
      Frame2(new QGroupBox("Load Offset:", this)),
      Label1(new QLabel("Buffer Address (HEX):", Frame2)),
      txtBuffer(new QLineEdit("0", Frame2)),
      Label2(new QLabel("File Address (HEX):", Frame2)),
      txtFile(new QLineEdit("0", Frame2)),
      cmdCancel(new QPushButton("Cancel", this)),
      cmdOk(new QPushButton("OK", this)) {
  auto* types = new QVBoxLayout(Frame1);
  // The buttons share Frame1 as parent, which makes them exclude one another, so checking one
  // clears the rest. The list must be filled before OptionFor is called below.
  for (const FileFormatInfo& info : FileFormats()) {
    auto* option = new QRadioButton(info.Label, Frame1);
    typeOptions.emplace_back(info.Format, option);
    types->addWidget(option);
  }
  types->addStretch();
  Option1 = OptionFor(FileFormat::IntelHex);
  // Option2 is also what OptionFor falls back on, so it has to be set before Form_Load looks up
  // the preselected type.
  Option2 = OptionFor(FileFormat::Binary);
  Option3 = OptionFor(FileFormat::SRecord);

  auto* offsets = new QVBoxLayout(Frame2);
  offsets->addWidget(Label1);
  offsets->addWidget(txtBuffer);
  offsets->addWidget(Label2);
  offsets->addWidget(txtFile);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cmdCancel);
  buttons->addStretch();
  buttons->addWidget(cmdOk);

  lblFileName->setTextFormat(Qt::PlainText);
  // The name is cut to the width of 40 letters x so that a long one cannot stretch the fixed-size
  // dialog; the tooltip keeps the full path.
  lblFileName->setText(lblFileName->fontMetrics().elidedText(
      QFileInfo(fileName).fileName(), Qt::ElideMiddle, lblFileName->fontMetrics().horizontalAdvance(QString(40, 'x'))));
  lblFileName->setToolTip(fileName);
  // For a save the frame is only hidden. Its boxes still hold "0", so cmdOk_Click reads them as
  // usual and sets both offsets to 0.
  Frame2->setVisible(purpose == Load);

  auto* layout = new QGridLayout(this);
  layout->addWidget(lblFileName, 0, 0, 1, 2);
  layout->addWidget(Frame1, 1, 0);
  layout->addWidget(Frame2, 1, 1);
  layout->addLayout(buttons, 2, 0, 1, 2);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  cmdOk->setDefault(true);
  connect(cmdOk, &QPushButton::clicked, this, &frmFileLoad::cmdOk_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmFileLoad::cmdCancel_Click);
  Form_Load(fileName, purpose);
}

void frmFileLoad::Form_Load(const QString& fileName, Purpose purpose) {
  QRadioButton* preselected = OptionFor(FormatFromName(fileName));
  preselected->setChecked(true);
  // The keyboard starts where the answer goes, a place from which Enter is
  // OK. Left to the tab order, a save, whose offsets are out of sight,
  // would start on Cancel, and Enter would cancel it without a word.
  if (purpose == Load)
    txtBuffer->setFocus();
  else
    preselected->setFocus();
}

// A format without a button gets the binary one, so Form_Load has a button to check whatever type
// the name suggests.
QRadioButton* frmFileLoad::OptionFor(FileFormat format) const {
  for (const auto& [shown, option] : typeOptions)
    if (shown == format) return option;
  return Option2;
}

void frmFileLoad::cmdOk_Click() {
  const std::optional<int64_t> bufferOffset = OffsetValue(txtBuffer, "Buffer Address");
  if (!bufferOffset) return;
  const std::optional<int64_t> fileOffset = OffsetValue(txtFile, "File Address");
  if (!fileOffset) return;
  // Binary stands if no button is checked, the same fallback as in OptionFor.
  FileFormat chosen = FileFormat::Binary;
  for (const auto& [format, option] : typeOptions)
    if (option->isChecked()) chosen = format;
  SetFileType(chosen);
  BufferOffset = *bufferOffset;
  FileOffset = *fileOffset;
  FileCancelled = false;
  accept();
}

// "8000" gives 32768 and an empty box gives 0. Callers must stop on nullopt without a message of
// their own, since the user has been told here.
std::optional<int64_t> frmFileLoad::OffsetValue(QLineEdit* box, const QString& name) {
  // An empty box is the 0 the dialog opens with; anything else must be a
  // number, or a typo such as "0x8000" would quietly load at address 0.
  if (box->text().isEmpty()) return 0;
  if (const std::optional<int64_t> value = HexNumberValue(box->text())) return value;
  // Both texts go in with a single arg() call, so a "%1" typed into the box is quoted as it is and
  // not replaced in its turn.
  MsgBox(this,
         QString("The %1 (HEX) box holds \"%2\". Type hexadecimal digits only (0 to 9, A to F), such as 8000,"
                 " or leave it empty for 0.")
             .arg(name, box->text()),
         "Load Offset", QMessageBox::Critical);
  box->setFocus();
  box->selectAll();
  return std::nullopt;
}

void frmFileLoad::cmdCancel_Click() { reject(); }

// QDialog sends Esc and closing the window through this virtual method, and cmdCancel_Click calls
// it too, so the flag is set in one place for all of them. It is set before the base call, which
// ends the dialog.
void frmFileLoad::reject() {
  FileCancelled = true;
  QDialog::reject();
}

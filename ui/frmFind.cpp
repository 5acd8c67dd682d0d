#include "ui/frmFind.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/modFunc.h"
#include "buffer/BufferSearch.h"
#include "buffer/BufferView.h"
#include "buffer/HexText.h"
#include "ui/frmBuffer.h"

using namespace BufferSearch;

frmFind::frmFind(frmBuffer* editor)
    : QDialog(editor),
      Label1(new QLabel("Find:")),
      txtFind(new QLineEdit),
      optHex(new QRadioButton("Hex bytes")),
      optText(new QRadioButton("Text")),
      lblResult(new QLabel),
      cmdFindNext(new QPushButton("Find Next")),
      cmdClose(new QPushButton("Close")),
      editor(editor) {
  setWindowTitle("Find");
  txtFind->setMinimumWidth(txtFind->fontMetrics().horizontalAdvance(QString(24, 'W')));
  optHex->setChecked(true);
  auto* entry = new QHBoxLayout;
  entry->addWidget(Label1);
  entry->addWidget(txtFind, 1);
  auto* kind = new QHBoxLayout;
  kind->addWidget(optHex);
  kind->addWidget(optText);
  kind->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(lblResult, 1);
  buttons->addWidget(cmdFindNext);
  buttons->addWidget(cmdClose);
  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addLayout(entry);
  layout->addLayout(kind);
  layout->addLayout(buttons);
  lblResult->setMinimumWidth(lblResult->fontMetrics().horizontalAdvance("Wrapped to the start; found at 0000H."));
  cmdFindNext->setDefault(true);
  const auto forget = [this] {
    lastMatch.reset();
    lblResult->clear();
  };
  connect(txtFind, &QLineEdit::textChanged, this, forget);
  connect(optHex, &QRadioButton::toggled, this, forget);
  connect(cmdFindNext, &QPushButton::clicked, this, &frmFind::cmdFindNext_Click);
  connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
}

void frmFind::Open() {
  show();
  raise();
  activateWindow();
  txtFind->setFocus();
  txtFind->selectAll();
}

bool frmFind::cmdFindNext_Click() {
  const bool hex = optHex->isChecked();
  const std::optional<QByteArray> pattern = hex ? HexBytes(txtFind->text()) : TextBytes(txtFind->text());
  if (!pattern) {
    lblResult->setText(hex ? "Enter hexadecimal bytes, such as A5 5A." : "Enter a text of characters up to code FFH.");
    return false;
  }
  const int32_t caret = editor->AddressAtCaret();
  const int32_t from = lastMatch == caret ? caret + 1 : caret;
  const std::optional<Match> match =
      FindBytes(*pattern, from, BufferView::ViewRange(modFunc::SelectedDeviceInfo().Size));
  if (!match) {
    lastMatch.reset();
    lblResult->setText("Not found.");
    return false;
  }
  lastMatch = match->address;
  editor->ShowAddress(match->address);
  const QString at = modFunc::Hex4(match->address) + "H.";
  lblResult->setText(match->wrapped ? "Wrapped to the start; found at " + at : "Found at " + at);
  return !match->wrapped;
}

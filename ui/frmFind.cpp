/*
 * Searches the buffer for hex bytes or text, starting from the editor's caret, and has the editor
 * show what it finds. The buttons and the F3 keys lead to Find, which builds the pattern, searches
 * in the wanted direction, reports in lblResult and moves the dialog off the match. Entry and
 * options live in LastRequest(), outside the dialog, so a new dialog starts with the previous
 * request. lastMatch lets a repeated forward search step past the match just found.
 */
#include "ui/frmFind.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include "app/modFunc.h"
#include "buffer/BufferSearch.h"
#include "buffer/BufferView.h"
#include "buffer/HexText.h"
#include "ui/frmBuffer.h"

using namespace BufferSearch;

frmFind::frmFind(frmBuffer* editor)
    : QDialog(editor),
      Label1(new QLabel("&Find:")),
      txtFind(new QLineEdit),
      optHex(new QRadioButton("&Hex bytes")),
      optText(new QRadioButton("&Text")),
      chkMatchCase(new QCheckBox("Match &case")),
      lblResult(new QLabel),
      cmdFindNext(new QPushButton("Find &Next")),
      cmdFindPrevious(new QPushButton("Find &Previous")),
      cmdClose(new QPushButton("Close")),
      editor(editor) {
  setWindowTitle("Find");
  Label1->setBuddy(txtFind);
  txtFind->setMinimumWidth(txtFind->fontMetrics().horizontalAdvance(QString(24, 'W')));
  // This is a reference to the stored request, and remember overwrites that request. The boxes are
  // therefore filled before any signal is connected; otherwise setText would store a still
  // unchecked Match case before it was read here.
  const Request& last = LastRequest();
  txtFind->setText(last.entry);
  (last.text ? optText : optHex)->setChecked(true);
  chkMatchCase->setChecked(last.matchCase);
  chkMatchCase->setEnabled(last.text);
  auto* entry = new QHBoxLayout;
  entry->addWidget(Label1);
  entry->addWidget(txtFind, 1);
  auto* kind = new QHBoxLayout;
  kind->addWidget(optHex);
  kind->addWidget(optText);
  kind->addWidget(chkMatchCase);
  kind->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(lblResult, 1);
  buttons->addWidget(cmdFindPrevious);
  buttons->addWidget(cmdFindNext);
  buttons->addWidget(cmdClose);
  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addLayout(entry);
  layout->addLayout(kind);
  layout->addLayout(buttons);
  // Room for the wrap message is reserved now, so the fixed-size dialog does not change width when
  // it appears.
  lblResult->setMinimumWidth(lblResult->fontMetrics().horizontalAdvance("Wrapped to the start; found at 0000H."));
  cmdFindNext->setDefault(true);
  const auto remember = [this] {
    // A changed request makes the old match meaningless: the next forward search may find the new
    // pattern right at the caret, so it must not skip that byte.
    lastMatch.reset();
    lblResult->clear();
    LastRequest() = {txtFind->text(), optText->isChecked(), chkMatchCase->isChecked()};
    chkMatchCase->setEnabled(optText->isChecked());
  };
  connect(txtFind, &QLineEdit::textChanged, this, remember);
  // The two radio buttons exclude each other, so a switch either way toggles optHex and one
  // connection is enough.
  connect(optHex, &QRadioButton::toggled, this, remember);
  connect(chkMatchCase, &QCheckBox::toggled, this, remember);
  connect(cmdFindNext, &QPushButton::clicked, this, &frmFind::cmdFindNext_Click);
  connect(cmdFindPrevious, &QPushButton::clicked, this, &frmFind::cmdFindPrevious_Click);
  connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
  // The editor's keys for the next and previous match work here as well.
  const auto addKey = [this](QKeySequence key, bool (frmFind::*search)()) {
    auto* action = new QAction(this);
    action->setShortcut(key);
    addAction(action);
    connect(action, &QAction::triggered, this, search);
  };
  addKey(Qt::Key_F3, &frmFind::cmdFindNext_Click);
  addKey(Qt::SHIFT | Qt::Key_F3, &frmFind::cmdFindPrevious_Click);
}

// Selecting the old entry lets the user type a new one over it at once.
void frmFind::Open() {
  show();
  raise();
  activateWindow();
  txtFind->setFocus();
  txtFind->selectAll();
}

bool frmFind::cmdFindNext_Click() { return Find(false); }

bool frmFind::cmdFindPrevious_Click() { return Find(true); }

// True means found without wrapping. False covers an unusable entry, no match and also a match
// found after wrapping, so it does not mean that nothing was found.
bool frmFind::Find(bool backwards) {
  const bool hex = optHex->isChecked();
  const std::optional<QByteArray> pattern = hex ? HexBytes(txtFind->text()) : TextBytes(txtFind->text());
  if (!pattern) {
    lblResult->setText(hex ? "Enter hexadecimal bytes, such as A5 5A." : "Enter a text of characters up to code FFH.");
    return false;
  }
  // Hex bytes are compared exactly whatever the check box says; it keeps its state while disabled.
  const bool matchCase = hex || chkMatchCase->isChecked();
  const int32_t caret = editor->AddressAtCaret();
  // The range is worked out for each search, so it follows the device selected at that moment.
  const int32_t range = BufferView::ViewRange(modFunc::SelectedDeviceInfo().Size);
  // A match at 0100H leaves the caret there, so searching forward again starts at 0101H instead of
  // finding the same bytes. If the caret has moved since, or lastMatch is empty, the byte under
  // the caret is included.
  const std::optional<Match> match =
      backwards ? FindBytesBefore(*pattern, caret, range, matchCase)
                : FindBytes(*pattern, lastMatch == caret ? caret + 1 : caret, range, matchCase);
  if (!match) {
    lastMatch.reset();
    lblResult->setText("Not found.");
    return false;
  }
  lastMatch = match->address;
  if (const std::optional<QRect> shown = editor->ShowMatch(match->address, int32_t(pattern->size())))
    MoveAsideFrom(*shown);
  const QString at = modFunc::Hex4(match->address) + "H.";
  const QString wrapped = backwards ? "Wrapped to the end; found at " : "Wrapped to the start; found at ";
  lblResult->setText(match->wrapped ? wrapped + at : "Found at " + at);
  return !match->wrapped;
}

// Does nothing while the dialog is hidden, as when F3 is used in the editor before Find was
// opened, or when it does not cover the match.
void frmFind::MoveAsideFrom(const QRect& match) {
  if (!isVisible() || !frameGeometry().intersects(match)) return;
  const QScreen* where = screen();
  const QRect screen = where ? where->availableGeometry() : QRect(QPoint(), match.bottomRight() + QPoint(1, 1));
  const QRect frame = frameGeometry();
  const int gap = 8;
  // Below the match where the screen has room, otherwise above it.
  QPoint to(frame.left(), match.bottom() + gap);
  // With a match from 480 to 500, a dialog 200 high and a screen ending at 699, below would need
  // 508 + 200 = 708, so the dialog goes to 480 - 8 - 200 = 272.
  if (to.y() + frame.height() > screen.bottom()) to.setY(match.top() - gap - frame.height());
  // If there is no room above either, the top edge is still kept on the screen.
  to.setY(std::max(to.y(), screen.top()));
  // The target was reckoned for the window frame, while move() works in the terms of pos(), so any
  // distance between the two is added.
  move(to + (pos() - frame.topLeft()));
}

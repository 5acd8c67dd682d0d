#include "ui/frmBuffer.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/modFunc.h"
#include "buffer/Buffer.h"
#include "buffer/BufferHistory.h"
#include "buffer/BufferView.h"
#include "buffer/Crc32.h"
#include "buffer/HexText.h"
#include "buffer/ReferenceImage.h"
#include "ui/frmFind.h"
#include "ui/frmGoTo.h"
#include "ui/mdiMain.h"

using namespace BufferView;
using modFunc::Hex4;

namespace {

// The view text ends every line in CR LF; the text box holds one position
// per line break and must never show the CR. These three functions are the
// only translation between the two.
QString BoxText(const QString& view) {
  QString text = view;
  text.replace("\r\n", "\n");
  text.chop(1);
  return text;
}

int BoxPosition(int p) {
  const int line = p < FirstLine ? 0 : 1 + (p - FirstLine) / LineLength;
  const int lineStart = line == 0 ? 0 : FirstLine + (line - 1) * LineLength;
  const int crColumn = (line == 0 ? HeaderLength : LineLength) - 2;
  return lineStart - line + std::min(p - lineStart, crColumn);
}

int ViewPosition(int boxPosition) {
  const int boxFirstLine = FirstLine - 1;
  const int line = boxPosition < boxFirstLine ? 0 : 1 + (boxPosition - boxFirstLine) / (LineLength - 1);
  return boxPosition + line;
}

QFont ViewFont() {
  QFont font("Courier");
  font.setStyleHint(QFont::TypeWriter);
  if (!QFontInfo(font).fixedPitch()) font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSizeF(9.75);
  font.setBold(true);
  return font;
}

// Room for the whole view as the text box lays it out, so that it never
// needs to scroll by itself: the text box keeps one margin free above the
// first line and the last line's height already holds the one below.
QSize ViewBoxSize(const QPlainTextEdit* box) {
  const QTextDocument* document = box->document();
  const qreal margin = document->documentMargin();
  qreal height = margin + 1;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
    height += document->documentLayout()->blockBoundingRect(block).height();
  const qreal width = QFontMetricsF(box->font()).horizontalAdvance(QString(LineLength - 2, '0')) + 2 * margin + 2;
  const int frame = 2 * box->frameWidth();
  return {int(std::ceil(width)) + frame, int(std::ceil(height)) + frame};
}

QLabel* ValueLabel(int digits = 4) {
  const QFont font = ViewFont();
  auto* label = new QLabel(QString(digits, '0'));
  label->setFont(font);
  label->setAlignment(Qt::AlignCenter);
  label->setAutoFillBackground(true);
  QPalette colours = label->palette();
  colours.setColor(QPalette::Window, QColor(0, 0, 128));
  colours.setColor(QPalette::WindowText, Qt::white);
  label->setPalette(colours);
  label->setFixedWidth(QFontMetrics(font).horizontalAdvance(QString(digits + 1, '0')) + 8);
  return label;
}

int32_t SelectedSize() { return modFunc::SelectedDeviceInfo().Size; }

}  // namespace

frmBuffer::frmBuffer()
    : txtBuffer(new QPlainTextEdit),
      vsc(new QScrollBar(Qt::Vertical)),
      Label1(new QLabel("Address:")),
      lblAddress(ValueLabel()),
      Label2(new QLabel("CheckSum:")),
      lblCheckSum(ValueLabel()),
      Label3(new QLabel("CRC-32:")),
      lblCrc32(ValueLabel(8)),
      mnuBuffer(new QMenu(this)),
      EditGoTo(new QAction("&Go To...", this)),
      EditFind(new QAction("&Find...", this)),
      EditFindNext(new QAction("Find &Next", this)),
      EditFindPrevious(new QAction("Find &Previous", this)),
      EditUndo(new QAction("&Undo", this)),
      EditRedo(new QAction("&Redo", this)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Buffer");
  txtBuffer->setFont(ViewFont());
  txtBuffer->setReadOnly(true);
  txtBuffer->setUndoRedoEnabled(false);
  txtBuffer->setLineWrapMode(QPlainTextEdit::NoWrap);
  txtBuffer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  txtBuffer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  txtBuffer->setContextMenuPolicy(Qt::CustomContextMenu);
  txtBuffer->setTabChangesFocus(true);
  // A file dropped on the view goes on to the main window, which loads it.
  txtBuffer->setAcceptDrops(false);
  txtBuffer->installEventFilter(this);
  txtBuffer->viewport()->installEventFilter(this);
  vsc->setSingleStep(1);
  vsc->setPageStep(ViewLines);

  auto* body = new QWidget;
  auto* view = new QHBoxLayout;
  view->setSpacing(0);
  view->addWidget(txtBuffer);
  view->addWidget(vsc);
  auto* labels = new QHBoxLayout;
  labels->addWidget(Label1);
  labels->addWidget(lblAddress);
  labels->addSpacing(24);
  labels->addWidget(Label2);
  labels->addWidget(lblCheckSum);
  labels->addSpacing(24);
  labels->addWidget(Label3);
  labels->addWidget(lblCrc32);
  labels->addStretch();
  auto* layout = new QVBoxLayout(body);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addLayout(view);
  layout->addLayout(labels);
  setWidget(body);
  txtBuffer->setFocus();

  BuildCommands();
  Form_Load();
  connect(vsc, &QScrollBar::valueChanged, this, &frmBuffer::vsc_Change);
  // Sized from the text that Form_Load has just laid out.
  txtBuffer->setFixedSize(ViewBoxSize(txtBuffer));
  vsc->setFixedHeight(txtBuffer->height());
}

void frmBuffer::BuildCommands() {
  const struct {
    QAction* action;
    QList<QKeySequence> keys;
    void (frmBuffer::*handler)();
  } commands[] = {
      {EditGoTo, {Qt::CTRL | Qt::Key_G}, &frmBuffer::EditGoTo_Click},
      {EditFind, {Qt::CTRL | Qt::Key_F}, &frmBuffer::EditFind_Click},
      {EditFindNext, {Qt::Key_F3}, &frmBuffer::EditFindNext_Click},
      {EditFindPrevious, {Qt::SHIFT | Qt::Key_F3}, &frmBuffer::EditFindPrevious_Click},
      {EditUndo, {Qt::CTRL | Qt::Key_Z}, &frmBuffer::EditUndo_Click},
      {EditRedo, {Qt::CTRL | Qt::SHIFT | Qt::Key_Z, Qt::CTRL | Qt::Key_Y}, &frmBuffer::EditRedo_Click},
  };
  for (const auto& c : commands) {
    c.action->setShortcuts(c.keys);
    c.action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(c.action);
    connect(c.action, &QAction::triggered, this, c.handler);
  }
  mnuBuffer->addActions({EditGoTo, EditFind, EditFindNext});
  mnuBuffer->addSeparator();
  mnuBuffer->addActions({EditUndo, EditRedo});
  // Greyed out only while the menu shows: a disabled action would also
  // swallow its key, and the history changes in places that do not tell the
  // editor.
  connect(mnuBuffer, &QMenu::aboutToShow, this, [this] {
    EditUndo->setEnabled(BufferHistory::UndoCount() > 0);
    EditRedo->setEnabled(BufferHistory::RedoCount() > 0);
  });
  connect(mnuBuffer, &QMenu::aboutToHide, this, [this] {
    EditUndo->setEnabled(true);
    EditRedo->setEnabled(true);
  });
  connect(txtBuffer, &QWidget::customContextMenuRequested, this, &frmBuffer::txtBuffer_ContextMenu);
}

void frmBuffer::Form_Load() {
  TopLine = 0;
  vsc->setRange(0, ScrollMaximum(SelectedSize()));
  UpdateBuffer();
}

void frmBuffer::UpdateBuffer() {
  // A redraw follows every change to the buffer, and the bytes found may be gone.
  ForgetMatch();
  txtBuffer->setPlainText(BoxText(ViewText(TopLine)));
  ShowEditedBytes();
  Caret = Home;
  SelectCaret();
  lblAddress->setText(Hex4(TopLine * 16));
  modFunc::BufferCheckSum = modFunc::DeviceRangeCheckSum(SelectedSize());
  lblCheckSum->setText(Hex4(modFunc::BufferCheckSum));
  lblCrc32->setText(modFunc::Crc32Text(modFunc::BufferCrc32(SelectedSize())));
}

void frmBuffer::vsc_Change() {
  // Scrolling keeps the match in sight, and ShowMatch scrolls before it marks.
  const QPair<int32_t, int32_t> match = Match();
  TopLine = vsc->value();
  UpdateBuffer();
  matchAddress = match.first;
  matchLength = match.second;
  ShowEditedBytes();
}

void frmBuffer::txtBuffer_Click(int p) {
  ForgetMatch();
  if (const std::optional<int> caret = ClickedCaret(p, {TopLine, Caret}, SelectedSize())) {
    Caret = *caret;
    ShowCaretAddress();
  }
  SelectCaret();
}

void frmBuffer::txtBuffer_DblClick() { SelectCaret(); }

void frmBuffer::txtBuffer_KeyUp() { SelectCaret(); }

void frmBuffer::txtBuffer_KeyDown(int key, bool control) {
  const Place next = KeyDown({TopLine, Caret}, key, SelectedSize(), control);
  // Moving the scroll bar redraws the view through vsc_Change.
  if (next.TopLine != TopLine) vsc->setValue(next.TopLine);
  if (next.Caret != Caret || next.TopLine != TopLine) ForgetMatch();
  Caret = next.Caret;
  SelectCaret();
  ShowCaretAddress();
}

void frmBuffer::txtBuffer_KeyPress(QChar typed) {
  const BufferHistory::Change change;
  const int remembered = Caret;
  if (!EnterDigit(typed, {TopLine, Caret})) return;
  UpdateBuffer();
  Caret = remembered;
  SelectCaret();
  ShowCaretAddress();
  txtBuffer_KeyDown(Qt::Key_Right);
}

void frmBuffer::txtBuffer_ContextMenu(QPoint at) { mnuBuffer->popup(txtBuffer->viewport()->mapToGlobal(at)); }

void frmBuffer::EditGoTo_Click() {
  frmGoTo dialog(window(), AddressAtCaret(), ViewRange(SelectedSize()));
  if (dialog.exec() == QDialog::Accepted && dialog.Address()) ShowAddress(*dialog.Address());
  // The keyboard back on the view, where the user goes on.
  if (mdiMain* main = mdiMain::Instance()) main->FocusBufferEditor();
}

frmFind* frmBuffer::FindDialog() {
  if (!findDialog) findDialog = new frmFind(this);
  return findDialog;
}

void frmBuffer::EditFind_Click() { FindDialog()->Open(); }

// Wrapping and finding nothing are told in the dialog, so it comes up for
// them; a plain match shows at the caret.
void frmBuffer::EditFindNext_Click() {
  if (!FindDialog()->cmdFindNext_Click()) EditFind_Click();
}

void frmBuffer::EditFindPrevious_Click() {
  if (!FindDialog()->cmdFindPrevious_Click()) EditFind_Click();
}

void frmBuffer::EditUndo_Click() { FollowHistory(BufferHistory::Undo()); }

void frmBuffer::EditRedo_Click() { FollowHistory(BufferHistory::Redo()); }

void frmBuffer::FollowHistory(std::optional<int32_t> changed) {
  if (!changed) return;
  // A load taken back or made again says so in the file panel.
  if (mdiMain* main = mdiMain::Instance()) main->SetPanel(4, BufferHistory::FileLabel());
  UpdateBuffer();
  ShowAddress(*changed);
}

int32_t frmBuffer::AddressAtCaret() const { return CaretAddress({TopLine, Caret}); }

bool frmBuffer::ShowAddress(int32_t address) {
  const std::optional<Place> place = AddressPlace(address, TopLine, SelectedSize());
  if (!place) return false;
  // Moving the scroll bar redraws the view through vsc_Change.
  if (place->TopLine != TopLine) vsc->setValue(place->TopLine);
  Caret = place->Caret;
  SelectCaret();
  ShowCaretAddress();
  return true;
}

std::optional<QRect> frmBuffer::ShowMatch(int32_t address, int32_t length) {
  if (!ShowAddress(address)) return std::nullopt;
  matchAddress = address;
  matchLength = std::max(length, 0);
  ShowEditedBytes();
  // Both columns of every row of the match that is in view.
  QRect shown;
  const int32_t first = std::max(address, TopLine * 16);
  const int32_t last = std::min(address + matchLength, (TopLine + ViewLines) * 16) - 1;
  const auto cell = [this](int p) {
    QTextCursor cursor(txtBuffer->document());
    cursor.setPosition(BoxPosition(p));
    return txtBuffer->cursorRect(cursor);
  };
  for (int32_t a = first; a <= last; ++a) {
    const int line = FirstLine + (a / 16 - TopLine) * LineLength;
    shown |= cell(line + HexColumn + 3 * (a % 16)).united(cell(line + CharColumn + a % 16));
  }
  if (shown.isEmpty()) return std::nullopt;
  return QRect(txtBuffer->viewport()->mapToGlobal(shown.topLeft()), shown.size());
}

void frmBuffer::ForgetMatch() {
  if (matchLength == 0) return;
  matchLength = 0;
  ShowEditedBytes();
}

QColor frmBuffer::EditedColour() { return QColor(200, 0, 0); }

QColor frmBuffer::MatchColour() { return QColor(255, 230, 120); }

void frmBuffer::ShowEditedBytes() {
  QTextCharFormat edited;
  edited.setForeground(EditedColour());
  QTextCharFormat found;
  found.setBackground(MatchColour());
  QList<QTextEdit::ExtraSelection> marks;
  const auto mark = [&](int p, int length, const QTextCharFormat& format) {
    QTextCursor cursor(txtBuffer->document());
    cursor.setPosition(BoxPosition(p));
    cursor.setPosition(BoxPosition(p + length), QTextCursor::KeepAnchor);
    marks.append({cursor, format});
  };
  for (int r = 0; r < ViewLines; ++r) {
    const int line = FirstLine + r * LineLength;
    for (int k = 0; k < 16; ++k) {
      const int32_t a = (TopLine + r) * 16 + k;
      // The match first, so that an edited byte in it keeps its colour on top.
      if (a >= matchAddress && a < matchAddress + matchLength) {
        mark(line + HexColumn + 3 * k, 2, found);
        mark(line + CharColumn + k, 1, found);
      }
      if (!modFunc::DiffersFromReference(a)) continue;
      mark(line + HexColumn + 3 * k, 2, edited);
      mark(line + CharColumn + k, 1, edited);
    }
  }
  txtBuffer->setExtraSelections(marks);
}

void frmBuffer::closeEvent(QCloseEvent* event) {
  QMdiSubWindow::closeEvent(event);
  if (event->isAccepted() && findDialog) findDialog->close();
}

void frmBuffer::SelectCaret() {
  QTextCursor cursor(txtBuffer->document());
  cursor.setPosition(BoxPosition(Caret));
  cursor.setPosition(BoxPosition(Caret + 1), QTextCursor::KeepAnchor);
  txtBuffer->setTextCursor(cursor);
}

void frmBuffer::ShowCaretAddress() { lblAddress->setText(Hex4(CaretAddress({TopLine, Caret}))); }

int frmBuffer::PositionUnder(QPoint point) const {
  // The text box reports the gap nearest to the point; the user clicked the
  // character whose cell holds it.
  QTextCursor cursor = txtBuffer->cursorForPosition(point);
  if (cursor.positionInBlock() > 0 && txtBuffer->cursorRect(cursor).left() > point.x())
    cursor.movePosition(QTextCursor::PreviousCharacter);
  return ViewPosition(cursor.position());
}

bool frmBuffer::eventFilter(QObject* watched, QEvent* event) {
  // The text box itself never sees a key or a click: its text changes only
  // through UpdateBuffer and its selection is always the caret digit.
  if (watched == txtBuffer) {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) return false;
      txtBuffer_KeyDown(key->key(), key->modifiers() & Qt::ControlModifier);
      const bool command = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
      if (!command && !key->text().isEmpty()) txtBuffer_KeyPress(key->text().front());
      return true;
    }
    if (event->type() == QEvent::KeyRelease) {
      txtBuffer_KeyUp();
      return true;
    }
  } else if (watched == txtBuffer->viewport()) {
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
          txtBuffer_Click(PositionUnder(mouse->position().toPoint()));
        else
          SelectCaret();
        return true;
      }
      case QEvent::MouseButtonDblClick:
        txtBuffer_DblClick();
        return true;
      case QEvent::MouseButtonRelease:
      case QEvent::MouseMove:
        return true;
      case QEvent::Wheel:
        QCoreApplication::sendEvent(vsc, event);
        return true;
      default:
        break;
    }
  }
  return QMdiSubWindow::eventFilter(watched, event);
}

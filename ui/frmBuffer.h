#pragma once
#include <QColor>
#include <QMdiSubWindow>
#include <QPointer>
#include <cstdint>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QScrollBar;
class frmFind;

// The buffer editor, a child window of the main window: sixteen rows of the
// buffer in hex and as characters, scrolled over the selected device's range
// and edited one hex digit at a time. It forgets everything when closed.
class frmBuffer : public QMdiSubWindow {
  Q_OBJECT

 public:
  frmBuffer();

  // Redraws the view from Buffer and TopLine, puts the caret on the first
  // byte shown and refreshes both labels.
  void UpdateBuffer();

  // The address of the byte under the caret, as lblAddress shows it.
  int32_t AddressAtCaret() const;
  // Puts the caret on the high digit of the byte at address, as a click
  // would, scrolling only when its row is not in view. False, with nothing
  // moved, for an address the caret cannot reach.
  bool ShowAddress(int32_t address);
  // ShowAddress for the first of length bytes found by Find, which stay
  // highlighted in both columns until the caret moves or the buffer changes;
  // returns where the highlighted bytes are on the screen, nothing when the
  // address cannot be shown.
  std::optional<QRect> ShowMatch(int32_t address, int32_t length);
  // The highlighted match as first address and length; length 0 for none.
  QPair<int32_t, int32_t> Match() const { return {matchAddress, matchLength}; }

  // How the bytes that differ from the reference image are drawn.
  static QColor EditedColour();
  // The background of a match found.
  static QColor MatchColour();

  QPlainTextEdit* txtBuffer;
  QScrollBar* vsc;
  QLabel* Label1;
  QLabel* lblAddress;
  QLabel* Label2;
  QLabel* lblCheckSum;
  QLabel* Label3;
  QLabel* lblCrc32;
  // The text box's own menu, with the commands below and their keys.
  QMenu* mnuBuffer;
  QAction* EditGoTo;
  QAction* EditFind;
  QAction* EditFindNext;
  // Shift+F3, not in the menu: the key of the Find dialog's Find Previous.
  QAction* EditFindPrevious;
  QAction* EditUndo;
  QAction* EditRedo;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void Form_Load();
  void vsc_Change();
  void txtBuffer_Click(int p);
  void txtBuffer_DblClick();
  void txtBuffer_KeyDown(int key, bool control = false);
  void txtBuffer_KeyPress(QChar typed);
  void txtBuffer_KeyUp();
  void txtBuffer_ContextMenu(QPoint at);
  void EditGoTo_Click();
  void EditFind_Click();
  void EditFindNext_Click();
  void EditFindPrevious_Click();
  // The Find dialog, made hidden for F3 before it was ever opened.
  frmFind* FindDialog();
  void EditUndo_Click();
  void EditRedo_Click();

  void BuildCommands();
  // Marks the bytes on view that differ from the reference image.
  void ShowEditedBytes();
  void ForgetMatch();
  // After an undo or redo: the view redrawn, the caret on the first byte it changed.
  void FollowHistory(std::optional<int32_t> changed);

  void SelectCaret();
  void ShowCaretAddress();
  int PositionUnder(QPoint point) const;

  int32_t TopLine = 0;
  int Caret = 0;
  int32_t matchAddress = 0;
  int32_t matchLength = 0;
  QPointer<frmFind> findDialog;
};

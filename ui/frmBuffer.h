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

  // How the bytes that differ from the reference image are drawn.
  static QColor EditedColour();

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
  void txtBuffer_KeyDown(int key);
  void txtBuffer_KeyPress(QChar typed);
  void txtBuffer_KeyUp();
  void txtBuffer_ContextMenu(QPoint at);
  void EditGoTo_Click();
  void EditFind_Click();
  void EditFindNext_Click();
  void EditUndo_Click();
  void EditRedo_Click();

  void BuildCommands();
  // Marks the bytes on view that differ from the reference image.
  void ShowEditedBytes();
  // After an undo or redo: the view redrawn, the caret on the first byte it changed.
  void FollowHistory(std::optional<int32_t> changed);

  void SelectCaret();
  void ShowCaretAddress();
  int PositionUnder(QPoint point) const;

  int32_t TopLine = 0;
  int Caret = 0;
  QPointer<frmFind> findDialog;
};

#pragma once
#include <QMdiSubWindow>
#include <cstdint>

class QLabel;
class QPlainTextEdit;
class QScrollBar;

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

  QPlainTextEdit* txtBuffer;
  QScrollBar* vsc;
  QLabel* Label1;
  QLabel* lblAddress;
  QLabel* Label2;
  QLabel* lblCheckSum;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Form_Load();
  void vsc_Change();
  void txtBuffer_Click(int p);
  void txtBuffer_DblClick();
  void txtBuffer_KeyDown(int key);
  void txtBuffer_KeyPress(QChar typed);
  void txtBuffer_KeyUp();

  void SelectCaret();
  void ShowCaretAddress();
  int PositionUnder(QPoint point) const;

  int32_t TopLine = 0;
  int Caret = 0;
};

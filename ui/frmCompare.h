#pragma once
#include <QDialog>
#include <cstdint>
#include <vector>

#include "files/FileCompare.h"

class QLabel;
class QPushButton;
class QTreeWidget;

// What Buffer > Compare with File found: whether the file and the buffer
// agree over the chip's range, the first bytes where they do not, and the
// CRC-32 of each. It changes nothing; it ends accepted only when the user
// asks to see a difference in the editor: the first by the button, any
// other by its row (double-click or Enter).
class frmCompare : public QDialog {
  Q_OBJECT

 public:
  frmCompare(QWidget* owner, const QString& fileName, modFunc::FileFormat format,
             const modFunc::FileComparison& comparison);

  // The address the user asked to see; only after the dialog was accepted.
  int32_t ChosenAddress() const { return chosen; }

  QLabel* lblFile;
  // How many bytes of the range the file names.
  QLabel* lblNamed;
  QLabel* lblResult;
  QTreeWidget* lstDifferences;
  QLabel* lblBufferCrc;
  QLabel* lblFileCrc;
  QPushButton* cmdGoTo;
  QPushButton* cmdClose;

 private:
  int32_t chosen = 0;
  std::vector<int32_t> addresses;
};

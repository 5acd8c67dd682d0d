#pragma once
#include <QDialog>

#include "files/FileCompare.h"

class QLabel;
class QPushButton;
class QTreeWidget;

// What Buffer > Compare with File found: whether the file and the buffer
// agree over the chip's range, the first bytes where they do not, and the
// CRC-32 of each. It changes nothing; it ends accepted only when the user
// asks to see the first difference in the editor.
class frmCompare : public QDialog {
  Q_OBJECT

 public:
  frmCompare(QWidget* owner, const QString& fileName, modFunc::FileFormat format,
             const modFunc::FileComparison& comparison);

  QLabel* lblFile;
  QLabel* lblResult;
  QTreeWidget* lstDifferences;
  QLabel* lblBufferCrc;
  QLabel* lblFileCrc;
  QPushButton* cmdGoTo;
  QPushButton* cmdClose;
};

#pragma once
#include <QDialog>

class QTextEdit;

// The user's guide, read from the program's folder each time it opens.
class frmHelp : public QDialog {
  Q_OBJECT

public:
  explicit frmHelp(QWidget* owner);

  QTextEdit* rtb;

private:
  void Form_Load();
};

#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

// The product, its maker and the version line: the start-up splash (no OK
// button) and the window of Help > About.
class frmAbout : public QDialog {
  Q_OBJECT

public:
  enum Mode { Splash, About };
  frmAbout(QWidget* owner, Mode mode);

  QLabel* lblVersion;
  QPushButton* cmdOk;

private:
  void Form_Load();
  void cmdOk_Click();
};

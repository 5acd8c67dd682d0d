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

  QLabel* Label2;
  QLabel* Label1;
  QLabel* lblVersion;
  QLabel* Label3;
  QLabel* Label4;
  QLabel* Label5;
  QPushButton* cmdOk;

private:
  void Form_Load();
  void cmdOk_Click();
};

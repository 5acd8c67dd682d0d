#pragma once
#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

// The COM number the programmer is looked for on. Detection runs after it
// closes, whichever button closed it.
class frmSettings : public QDialog {
  Q_OBJECT

public:
  explicit frmSettings(QWidget* owner);

  QGroupBox* Frame1;
  QComboBox* cmbCOM;
  // Which device the highlighted number stands for on this machine.
  QLabel* lblDevice;
  QPushButton* cmdCancel;
  QPushButton* cmdOk;

private:
  void Form_Load();
  void cmbCOM_Click();
  void cmdOk_Click();
  void cmdCancel_Click();
};

#pragma once
#include <QDialog>

class QListWidget;
class QPushButton;

// Builds the auto sequence: steps move from lstIn to the end of lstOut; OK
// stores the sequence in AutoCount and AutoSteps and writes auto.cfg.
class frmEditAuto : public QDialog {
  Q_OBJECT

public:
  explicit frmEditAuto(QWidget* owner);

  QListWidget* lstIn;
  QListWidget* lstOut;
  QPushButton* cmdMoveRight;
  QPushButton* cmdMoveLeft;
  QPushButton* cmdMoveLeftAll;
  QPushButton* cmdOk;
  QPushButton* cmdCancel;

  int StepCount = 0;

private:
  void Form_Load();
  void cmdMoveRight_Click();
  void cmdMoveLeft_Click();
  void cmdMoveLeftAll_Click();
  void cmdOk_Click();
  void cmdCancel_Click();
  // ">" only while there is room for another step; "<" and "<<" only while
  // there is a step to remove.
  void EnableMoves();
};

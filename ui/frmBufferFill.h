#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the byte, start and length of Buffer > Fill, all hexadecimal, and
// leaves them in the fill globals; FillConfirmed only when left with OK on a
// range that fits the buffer.
class frmBufferFill : public QDialog {
  Q_OBJECT

 public:
  explicit frmBufferFill(QWidget* owner);

  QLabel* Label1;
  QLineEdit* txtFillWith;
  QLabel* Label3;
  QLineEdit* txtStart;
  QLabel* Label4;
  QLineEdit* txtLength;
  QPushButton* cmdCancel;
  QPushButton* cmdOk;

 private:
  void Form_Load();
  void cmdOk_Click();
  void cmdCancel_Click();
  // Tells the user why an entry was refused and puts them back into its box.
  void Refuse(QLineEdit* box, const QString& why);
};

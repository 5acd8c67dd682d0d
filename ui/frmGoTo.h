#pragma once
#include <QDialog>
#include <cstdint>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for a hexadecimal address for the buffer editor to go to, and takes
// only one the caret can reach: addresses 0 to range - 1.
class frmGoTo : public QDialog {
  Q_OBJECT

 public:
  // The box starts with the address at the caret.
  frmGoTo(QWidget* owner, int32_t caretAddress, int32_t range);

  // The address entered, once the dialog was left with OK.
  std::optional<int32_t> Address() const { return address; }

  QLabel* Label1;
  QLineEdit* txtAddress;
  QPushButton* cmdCancel;
  QPushButton* cmdOk;

 private:
  void cmdOk_Click();

  int32_t range;
  std::optional<int32_t> address;
};

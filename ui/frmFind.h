#pragma once
#include <QDialog>
#include <cstdint>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class frmBuffer;

// The buffer editor's Find: hexadecimal bytes or a text, searched from the
// editor's caret to the end of the device and then from its start. It stays
// open beside the editor and says under the entry how the last search went.
class frmFind : public QDialog {
  Q_OBJECT

 public:
  explicit frmFind(frmBuffer* editor);

  // Shows the dialog in front, its entry selected for typing over.
  void Open();

  // Searches from the caret, or from the byte after it when the caret still
  // sits on the match found last, and puts the caret on the match. True for
  // a match found without starting again at address 0.
  bool cmdFindNext_Click();

  QLabel* Label1;
  QLineEdit* txtFind;
  QRadioButton* optHex;
  QRadioButton* optText;
  QLabel* lblResult;
  QPushButton* cmdFindNext;
  QPushButton* cmdClose;

 private:
  frmBuffer* editor;
  // Forgotten when the entry changes, so that a new pattern is also looked
  // for at the caret itself.
  std::optional<int32_t> lastMatch;
};

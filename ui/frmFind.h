#pragma once
#include <QDialog>
#include <cstdint>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class frmBuffer;

// The buffer editor's Find: hexadecimal bytes or a text, searched from the
// editor's caret to the end of the device and then from its start, or
// backwards. It stays open beside the editor and says under the entry how
// the last search went. What is looked for outlives the dialog and the
// editor: a new one starts with it.
class frmFind : public QDialog {
  Q_OBJECT

 public:
  explicit frmFind(frmBuffer* editor);

  // Shows the dialog in front, its entry selected for typing over.
  void Open();

  // Searches from the caret, or from the byte after it when the caret still
  // sits on the match found last, and shows the match in the editor. True
  // for a match found without starting again at the other end.
  bool cmdFindNext_Click();
  // The same towards address 0, from the byte before the caret.
  bool cmdFindPrevious_Click();

  QLabel* Label1;
  QLineEdit* txtFind;
  QRadioButton* optHex;
  QRadioButton* optText;
  QCheckBox* chkMatchCase;
  QLabel* lblResult;
  QPushButton* cmdFindNext;
  QPushButton* cmdFindPrevious;
  QPushButton* cmdClose;

 private:
  bool Find(bool backwards);
  // Out of the way of the match when it would cover it.
  void MoveAsideFrom(const QRect& match);

  frmBuffer* editor;
  // Forgotten when the entry changes, so that a new pattern is also looked
  // for at the caret itself.
  std::optional<int32_t> lastMatch;
};

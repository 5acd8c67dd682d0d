#pragma once
#include <QDialog>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "files/FileFormat.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The load options: Intel HEX, binary or S-records, and the offsets a load
// uses. File > Save asks it too, for the file type only. It leaves its answer
// in FileType, FileIsHex, FileCancelled, FileOffset and BufferOffset.
class frmFileLoad : public QDialog {
  Q_OBJECT

public:
  // Save asks for the file type only and leaves the offsets out of sight.
  enum Purpose { Load, Save };

  // fileName: the name chosen in the file dialog, which preselects the type
  // and is named at the top, so that a dropped file or a recent entry is
  // recognised.
  frmFileLoad(QWidget* owner, const QString& fileName, Purpose purpose = Load);

  // The file's name without its folder, shortened in the middle when long.
  QLabel* lblFileName;
  QGroupBox* Frame1;
  // The buttons of Intel HEX, binary and S-records; one more follows for
  // each format added to the table.
  QRadioButton* Option1 = nullptr;
  QRadioButton* Option2 = nullptr;
  QRadioButton* Option3 = nullptr;
  QGroupBox* Frame2;
  QLabel* Label1;
  QLineEdit* txtBuffer;
  QLabel* Label2;
  QLineEdit* txtFile;
  QPushButton* cmdCancel;
  QPushButton* cmdOk;

  // The option button of a file type.
  QRadioButton* OptionFor(modFunc::FileFormat format) const;

  // Esc and the window's close box count as Cancel.
  void reject() override;

private:
  // One button per file format, in the table's order.
  std::vector<std::pair<modFunc::FileFormat, QRadioButton*>> typeOptions;

  void Form_Load(const QString& fileName, Purpose purpose);
  void cmdOk_Click();
  void cmdCancel_Click();
  // The box's value (an empty box is 0); nothing, after telling the user,
  // when it holds anything but hexadecimal digits.
  std::optional<int64_t> OffsetValue(QLineEdit* box, const QString& name);
};

#pragma once
#include <QDialog>
#include <array>

class QFrame;
class QListWidget;
class QPushButton;
class mdiMain;

// Picks the target chip from the catalogue. The socket picture shows where a
// chip of the highlighted entry's group sits; OK makes the entry the selected
// device.
class frmSelectDevice : public QDialog {
  Q_OBJECT

public:
  explicit frmSelectDevice(mdiMain& owner);

  QListWidget* listDevice;
  QPushButton* cmdOk;
  QPushButton* cmdCancel;
  QFrame* Shape1;
  // 1 to 3: the chip outlines, long to short; 0: the small square.
  std::array<QFrame*, 4> shp1;
  QFrame* Line1;

private:
  void Form_Load();
  void listDevice_Click();
  void listDevice_DblClick();
  void cmdOk_Click();
  void cmdCancel_Click();
  // The index of the highlighted entry, -1 for none.
  int HighlightedEntry() const;
  void ShowChipOutline(int algorithm);

  mdiMain& main;
  // The entry highlighted last, -1 before any.
  int lastHighlighted = -1;
};

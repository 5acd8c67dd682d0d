#include "ui/frmSelectDevice.h"

#include <QFrame>
#include <QListWidget>
#include <QPushButton>

#include "app/modFunc.h"
#include "ui/mdiMain.h"

using namespace modFunc;

namespace {

// The dialog is laid out in twips, 1440 to the inch, so that it keeps its
// proportions with the fonts at any screen resolution.
struct TwipsRect {
  int left, top, width, height;
};

constexpr TwipsRect DialogArea{0, 0, 4335, 2895};
constexpr TwipsRect ListArea{240, 120, 2055, 2595};
constexpr TwipsRect OkArea{2520, 2400, 735, 375};
constexpr TwipsRect CancelArea{3360, 2400, 735, 375};
constexpr TwipsRect SocketArea{3000, 120, 615, 1935};
constexpr std::array<TwipsRect, 4> ShapeAreas{{
    {3240, 1800, 135, 135},  // small square, over the lower end of every chip
    {3120, 240, 375, 1695},  // long chip
    {3120, 960, 375, 975},   // middle chip
    {3120, 1560, 375, 375},  // short chip
}};
constexpr TwipsRect LineArea{3600, 2040, 0, 120};

int ToPixels(int twips, int dotsPerInch) { return (twips * dotsPerInch + 720) / 1440; }

void Place(QWidget* widget, const TwipsRect& twips) {
  const int x = widget->logicalDpiX(), y = widget->logicalDpiY();
  widget->setGeometry(ToPixels(twips.left, x), ToPixels(twips.top, y), std::max(1, ToPixels(twips.width, x)),
                      std::max(1, ToPixels(twips.height, y)));
}

QFrame* Shape(QWidget* owner, const TwipsRect& twips, const QColor& fill, const QColor& border) {
  auto* shape = new QFrame(owner);
  shape->setStyleSheet(QString("background-color: %1; border: 1px solid %2;").arg(fill.name(), border.name()));
  Place(shape, twips);
  return shape;
}

// Algorithm codes below 10 take the long outline, 10 to 19 the middle one,
// 20 and above the short one.
int ChipGroup(int algorithm) { return algorithm < 10 ? 1 : algorithm < 20 ? 2 : 3; }

}  // namespace

frmSelectDevice::frmSelectDevice(mdiMain& owner)
    : QDialog(&owner),
      listDevice(new QListWidget(this)),
      cmdOk(new QPushButton("OK", this)),
      cmdCancel(new QPushButton("Cancel", this)),
      Shape1(Shape(this, SocketArea, QColor(236, 226, 196), Qt::black)),
      shp1{Shape(this, ShapeAreas[0], QColor(200, 200, 200), Qt::black),
           Shape(this, ShapeAreas[1], QColor(48, 48, 48), Qt::black),
           Shape(this, ShapeAreas[2], QColor(48, 48, 48), Qt::black),
           Shape(this, ShapeAreas[3], QColor(48, 48, 48), Qt::black)},
      Line1(Shape(this, LineArea, Qt::black, Qt::black)),
      main(owner) {
  setWindowTitle("Select Device");
  Place(listDevice, ListArea);
  Place(cmdOk, OkArea);
  Place(cmdCancel, CancelArea);
  const int dpiX = logicalDpiX(), dpiY = logicalDpiY();
  setFixedSize(ToPixels(DialogArea.width, dpiX), ToPixels(DialogArea.height, dpiY));
  shp1[0]->raise();

  cmdOk->setDefault(true);
  listDevice->setSelectionMode(QAbstractItemView::SingleSelection);
  connect(listDevice, &QListWidget::itemSelectionChanged, this, &frmSelectDevice::listDevice_Click);
  connect(listDevice, &QListWidget::itemDoubleClicked, this, &frmSelectDevice::listDevice_DblClick);
  connect(cmdOk, &QPushButton::clicked, this, &frmSelectDevice::cmdOk_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmSelectDevice::cmdCancel_Click);
  Form_Load();
}

void frmSelectDevice::Form_Load() {
  for (int k = 1; k <= DeviceCount && k <= MaxDevices; ++k) listDevice->addItem(Devices[k].Name);
  // A number beyond the list (an edited quorven.cfg) highlights nothing.
  if (SelectedDevice >= 1 && SelectedDevice <= listDevice->count()) {
    const QSignalBlocker quiet(listDevice);
    listDevice->setCurrentRow(SelectedDevice - 1);
    lastHighlighted = SelectedDevice - 1;
  }
  ShowChipOutline(SelectedDeviceInfo().Algorithm);
}

int frmSelectDevice::HighlightedEntry() const {
  // The list's current row can be set by focus alone, without a highlight.
  const QList<QListWidgetItem*> highlighted = listDevice->selectedItems();
  return highlighted.isEmpty() ? -1 : listDevice->row(highlighted.first());
}

void frmSelectDevice::listDevice_Click() {
  const int i = HighlightedEntry();
  if (i < 0) {
    // Ctrl+click or Ctrl+Space on the highlighted entry would leave none,
    // and OK would then quietly select the empty record.
    if (lastHighlighted >= 0) listDevice->item(lastHighlighted)->setSelected(true);
    return;
  }
  lastHighlighted = i;
  ShowChipOutline(Devices[i + 1].Algorithm);
}

void frmSelectDevice::listDevice_DblClick() { cmdOk_Click(); }

void frmSelectDevice::cmdOk_Click() {
  // A device chosen by hand is no longer the job's.
  main.EndJob();
  SelectedDevice = int16_t(HighlightedEntry() + 1);
  main.ShowSelectedDevice();
  main.CloseBufferEditor();
  accept();
}

void frmSelectDevice::cmdCancel_Click() { reject(); }

void frmSelectDevice::ShowChipOutline(int algorithm) {
  const int group = ChipGroup(algorithm);
  for (int outline = 1; outline <= 3; ++outline) shp1[outline]->setVisible(outline == group);
}

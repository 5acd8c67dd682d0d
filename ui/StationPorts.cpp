#include "ui/StationPorts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "link/PortList.h"

QStringList PickStationPorts(QWidget* parent) {
  QDialog dialog(parent);
  dialog.setWindowTitle("Station Units");
  auto* list = new QListWidget(&dialog);
  for (const PortDescription& port : SystemPorts()) {
    QString text = port.path;
    if (!port.byId.isEmpty()) text += "   " + port.byId;
    if (!port.usbSerial.isEmpty()) text += "   USB serial " + port.usbSerial;
    auto* item = new QListWidgetItem(text, list);
    item->setData(Qt::UserRole, port.byId.isEmpty() ? port.path : port.byId);
    item->setCheckState(Qt::Unchecked);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel("The units of the station, one a programmer:", &dialog));
  layout->addWidget(list);
  layout->addWidget(buttons);
  QStringList ports;
  if (dialog.exec() != QDialog::Accepted) return ports;
  for (int k = 0; k < list->count(); ++k)
    if (list->item(k)->checkState() == Qt::Checked) ports << list->item(k)->data(Qt::UserRole).toString();
  return ports;
}

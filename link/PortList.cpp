/*
 * Describes the machine's serial ports and finds one by its USB serial number. SystemPorts sorts
 * the locations, then joins each with its port info, its by-id link and its COM number.
 * MatchUsbSerial works on such a list alone and does not ask the system again.
 */
#include "link/PortList.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QStringList>

#include "link/ComPortName.h"

using namespace modFunc;

namespace {

const char* const ByIdFolder = "/dev/serial/by-id";

int ComNumberOf(const QString& path, const QStringList& ordered) {
  for (int n = 1; n <= 16; ++n) {
    const QString named = qEnvironmentVariable(qPrintable(QString("QUORVEN_COM%1").arg(n)));
    // Canonical paths are compared, so a variable that names a by-id link still matches the port
    // it leads to; the lowest such number wins.
    if (!named.isEmpty() && QFileInfo(named).canonicalFilePath() == QFileInfo(path).canonicalFilePath()) return n;
  }
  const int index = int(ordered.indexOf(path));
  // Index 15 gives COM 16; index 16, or a path not in the list, gives 0 for no number.
  return index >= 0 && index < 16 ? index + 1 : 0;
}

}  // namespace

QString ByIdPathOf(const QString& device) {
  const QString target = QFileInfo(device).canonicalFilePath();
  // A missing device has an empty canonical path, which would otherwise equal that of a dangling
  // link.
  if (target.isEmpty()) return {};
  const QDir folder(ByIdFolder);
  // The links lead to device nodes, which entryList leaves out unless System is given.
  for (const QString& name : folder.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
    if (QFileInfo(folder.filePath(name)).canonicalFilePath() == target) return folder.filePath(name);
  return {};
}

QString UnitName(const QString& portPath) {
  const QString byId = portPath.startsWith(QString(ByIdFolder) + "/") ? portPath : ByIdPathOf(portPath);
  if (byId.isEmpty()) return QFileInfo(portPath).fileName();
  QString name = QFileInfo(byId).fileName();
  if (name.startsWith("usb-")) name = name.mid(4);
  // "usb-Maker_Cable_A1-if00-port0" becomes "Maker_Cable_A1"; the last "-if" is cut at, so an
  // earlier one stays part of the name.
  const qsizetype interface = name.lastIndexOf("-if");
  if (interface > 0) name = name.left(interface);
  return name;
}

QStringList SystemPortPaths() {
  QStringList paths;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) paths << info.systemLocation();
  return paths;
}

QList<PortDescription> SystemPorts() {
  QStringList locations;
  const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
  for (const QSerialPortInfo& info : infos) locations << info.systemLocation();
  const QStringList ordered = OrderComPorts(locations);
  QList<PortDescription> ports;
  for (const QString& path : ordered) {
    for (const QSerialPortInfo& info : infos) {
      if (info.systemLocation() != path) continue;
      PortDescription p;
      p.path = path;
      p.byId = ByIdPathOf(path);
      if (info.hasVendorIdentifier()) p.vendorId = info.vendorIdentifier();
      if (info.hasProductIdentifier()) p.productId = info.productIdentifier();
      p.usbSerial = info.serialNumber();
      p.manufacturer = info.manufacturer();
      p.description = info.description();
      p.comNumber = ComNumberOf(path, ordered);
      ports << p;
      // One entry per path, even if the system reports the location twice.
      break;
    }
  }
  return ports;
}

UsbMatch MatchUsbSerial(const QList<PortDescription>& ports, const QString& serial) {
  UsbMatch match;
  QStringList paths;
  for (const PortDescription& p : ports)
    if (!serial.isEmpty() && p.usbSerial == serial) {
      if (!match.port) match.port = p;
      paths << p.path;
    }
  if (paths.isEmpty()) {
    match.fault = UsbMatch::NoPort;
    match.reason = QString("--port usb:%1: no serial port has the USB serial number %1; quorven-cli ports lists them")
                       .arg(serial);
  } else if (paths.size() > 1) {
    // The first match was stored above; it is dropped here so that port is set only when exactly
    // one matches.
    match.port.reset();
    match.fault = UsbMatch::SeveralPorts;
    match.reason = QString("--port usb:%1: %2 ports have that USB serial number (%3); name one by its path")
                       .arg(serial)
                       .arg(paths.size())
                       .arg(paths.join(", "));
  }
  return match;
}

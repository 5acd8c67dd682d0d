#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A serial port as the system describes it, with the names a station
// knows a unit by.
struct PortDescription {
  QString path;
  // The stable name under /dev/serial/by-id, when the system gives one.
  QString byId;
  std::optional<quint16> vendorId;
  std::optional<quint16> productId;
  QString usbSerial;
  QString manufacturer;
  QString description;
  // The COM number the window program's COM rule gives the port; 0 for none.
  int comNumber = 0;
};

// The device path of every serial port the system has, in the system's order.
QStringList SystemPortPaths();
// Every serial port the system has, in the order of the COM rule.
QList<PortDescription> SystemPorts();

// --port usb:SERIAL: the one port whose USB serial number is serial.
// Nothing, with the reason, when none or several have it.
struct UsbMatch {
  std::optional<PortDescription> port;
  enum Fault { None, NoPort, SeveralPorts } fault = None;
  QString reason;
};
UsbMatch MatchUsbSerial(const QList<PortDescription>& ports, const QString& serial);

// The symlink under /dev/serial/by-id that leads to the device, or empty.
QString ByIdPathOf(const QString& device);
// How a station and the events name a unit: its by-id name without the
// "usb-" start and the interface end, else the last part of its path.
QString UnitName(const QString& portPath);

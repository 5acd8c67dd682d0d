/*
 * Turns a COM number into a device name and a device name into one the port can be opened by. Off
 * Windows the number is a position in the sorted list of present ports, so it can shift when a
 * port is plugged in or removed.
 */
#include "link/ComPortName.h"

#include <QDir>
#include <QSerialPortInfo>
#include <QtGlobal>
#include <algorithm>

namespace modFunc {

// "/dev/ttyUSB10" sorts after "/dev/ttyUSB2": the trailing number counts as a number.
static bool NumericLess(const QString& a, const QString& b) {
  auto split = [](const QString& s) {
    int i = s.size();
    while (i > 0 && s[i - 1].isDigit()) --i;
    // "/dev/ttyUSB10" becomes ("/dev/ttyUSB", 10); a name without trailing digits gets 0, since an
    // empty text converts to 0.
    return std::make_pair(s.left(i), s.mid(i).toULongLong());
  };
  return split(a) < split(b);
}

QStringList OrderComPorts(QStringList locations) {
  auto group = [](const QString& path) {
    if (path.startsWith("/dev/ttyACM")) return 0;
    if (path.startsWith("/dev/ttyUSB")) return 1;
    return 2;
  };
  std::stable_sort(locations.begin(), locations.end(), [&](const QString& a, const QString& b) {
    if (group(a) != group(b)) return group(a) < group(b);
    return NumericLess(a, b);
  });
  locations.removeDuplicates();
  return locations;
}

QString PortOpenName(const QString& device) {
  if (!device.contains('/') || QDir::isAbsolutePath(device)) return device;
  return QDir::cleanPath(QDir::current().absoluteFilePath(device));
}

QString ComPortDevice(int n) {
  const QString named = qEnvironmentVariable(qPrintable(QString("QUORVEN_COM%1").arg(n)));
  if (!named.isEmpty()) return named;
#ifdef Q_OS_WIN
  return QString("COM%1").arg(n);
#else
  QStringList present;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) present << info.systemLocation();
  present = OrderComPorts(present);
  // Numbers start at 1 and the list at 0; a number past the last port gives an empty name.
  return n >= 1 && n <= present.size() ? present[n - 1] : QString();
#endif
}

}  // namespace modFunc

#include "link/ComPortName.h"

#include <QCollator>
#include <QSerialPortInfo>
#include <QtGlobal>
#include <algorithm>

namespace modFunc {

QStringList OrderComPorts(QStringList locations) {
  QCollator numeric;
  numeric.setNumericMode(true);
  auto group = [](const QString& path) {
    if (path.startsWith("/dev/ttyACM")) return 0;
    if (path.startsWith("/dev/ttyUSB")) return 1;
    return 2;
  };
  std::stable_sort(locations.begin(), locations.end(), [&](const QString& a, const QString& b) {
    if (group(a) != group(b)) return group(a) < group(b);
    return numeric.compare(a, b) < 0;
  });
  locations.removeDuplicates();
  return locations;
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
  return n >= 1 && n <= present.size() ? present[n - 1] : QString();
#endif
}

}  // namespace modFunc

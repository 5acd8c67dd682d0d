#pragma once
#include <QString>

class QSerialPort;

namespace modFunc {

// Qt's lock file is kept per name of the port, and a terminal's exclusive
// mode does not bind root, so a device reached through two names (a
// symbolic link and its target) could be opened by two programs at once,
// each sending its frames between the other's. A lock on the opened device
// itself holds whatever name it was opened by.
//
// Takes that lock on the open port; false when another process holds it.
bool LockOpenedPort(QSerialPort& cm);

// Whether this process may read and write the device: a port that exists
// and may be opened, and still cannot be, is held by another program.
bool MayOpenDevice(const QString& device);

// "DEVICE is in use by another program", with its process id where a lock
// file of Qt's names it.
QString DeviceInUseText(const QString& device);

}  // namespace modFunc

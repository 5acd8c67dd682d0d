#pragma once
#include <QString>
#include <QStringList>

namespace modFunc {

// The device behind COM n on this machine, or an empty text when none is.
// QUORVEN_COM<n> names it and always wins. Otherwise Windows uses "COM<n>",
// and elsewhere COM n is the n-th serial port present in the order of
// OrderComPorts, so that a freshly plugged USB programmer is COM1.
QString ComPortDevice(int n);

// USB serial ports (/dev/ttyACM*, then /dev/ttyUSB*) first, then the other
// ports, each group in the numeric order of the names.
QStringList OrderComPorts(QStringList systemLocations);

// The name the serial port is opened by: a name with a slash is a path, one
// that is relative taken from the working directory (Qt would look for
// "runs/u" under /dev); a name without one (ttyACM0) is left to Qt, which
// finds it in /dev.
QString PortOpenName(const QString& device);

}  // namespace modFunc

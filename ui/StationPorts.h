#pragma once
#include <QStringList>

class QWidget;

// The station's units picked from the system's serial ports, each shown
// with its by-id name and USB serial number; none when the user cancels.
QStringList PickStationPorts(QWidget* parent);

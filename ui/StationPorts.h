#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include "link/PortList.h"

class QWidget;

// The station's units picked from ports, each shown with its by-id name and
// USB serial number; none when the user cancels. Probe asks cli (quorven-cli)
// in a process of its own which unit answers on each and shows its firmware
// text: a port that hangs holds up that process, never the window, and the
// window program's own link stays as it is.
QStringList PickStationPorts(const QList<PortDescription>& ports, const QString& cli, QWidget* parent);

#pragma once
#include <QStringList>

// quorven-cli ports [--probe] [--json] [--port PATH ...]: the serial ports
// and what they are; with --probe, whether a unit answers on each.
int RunPortsCommand(const QStringList& arguments);

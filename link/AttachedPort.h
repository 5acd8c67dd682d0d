#pragma once

class QSerialPort;
class QTimer;

namespace modFunc {

// The port and the timer AttachLink was given (nullptr when none), for the
// link's own procedures that open and close the port.
QSerialPort* AttachedPort();
QTimer* AttachedTimer();

}  // namespace modFunc

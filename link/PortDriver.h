#pragma once

#include <QtGlobal>

class QSerialPort;

// What the system's driver of an open serial port is asked directly, beside
// Qt's calls. These are ioctl calls and this is their one home: where one
// does not exist, the answer is the plain one given with it.
namespace modFunc {

// Bytes the system has received for the port that Qt has not read yet; 0
// where the system cannot tell.
qint64 BytesQueuedInSystem(int descriptor);
qint64 BytesQueuedInSystem(QSerialPort& port);

// USB serial adapters hold small replies back for their latency timer (16 ms
// on an FTDI chip), which on a protocol of one small reply per exchange adds
// seconds to a Program. The driver of a real serial device on Linux can be
// asked to pass received bytes on at once (ASYNC_LOW_LATENCY).
enum class LowLatency {
  Set,
  AlreadySet,
  // The device has no such setting (a pseudo-terminal), or the system offers
  // no way to ask: the port is left exactly as it was.
  Unsupported,
};

// On the open port's descriptor; never fails the port.
LowLatency RequestLowLatency(int descriptor);
LowLatency RequestLowLatency(QSerialPort& port);

}  // namespace modFunc

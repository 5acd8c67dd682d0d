/*
 * Asks the driver behind a serial port for its queued bytes and for low latency. The QSerialPort
 * overloads check that the port is open and hand its descriptor to the int overloads, which make
 * the ioctl calls. A failed call becomes 0 or Unsupported, so callers need no error path.
 */
#include "link/PortDriver.h"

#include <QSerialPort>

#if defined(Q_OS_UNIX)
#include <sys/ioctl.h>
#endif
#if defined(__linux__)
#include <linux/serial.h>
#endif

namespace modFunc {

qint64 BytesQueuedInSystem(int descriptor) {
#if defined(Q_OS_UNIX) && defined(FIONREAD)
  int queued = 0;
  if (descriptor >= 0 && ::ioctl(descriptor, FIONREAD, &queued) == 0) return queued;
#else
  Q_UNUSED(descriptor);
#endif
  return 0;
}

qint64 BytesQueuedInSystem(QSerialPort& port) {
#if defined(Q_OS_UNIX)
  // Only on Unix is the handle a file descriptor; elsewhere it cannot be passed on as an int.
  return port.isOpen() ? BytesQueuedInSystem(int(port.handle())) : 0;
#else
  Q_UNUSED(port);
  return 0;
#endif
}

#if defined(__linux__) && defined(TIOCGSERIAL) && defined(TIOCSSERIAL) && defined(ASYNC_LOW_LATENCY)

LowLatency RequestLowLatency(int descriptor) {
  serial_struct settings{};
  // TIOCSSERIAL takes the whole structure, so the current settings are read first and go back with
  // just the one flag added.
  if (descriptor < 0 || ::ioctl(descriptor, TIOCGSERIAL, &settings) != 0) return LowLatency::Unsupported;
  if (settings.flags & ASYNC_LOW_LATENCY) return LowLatency::AlreadySet;
  settings.flags |= ASYNC_LOW_LATENCY;
  // A driver may refuse the change (some allow it to root only); the port
  // then works as before, only slower on small replies.
  return ::ioctl(descriptor, TIOCSSERIAL, &settings) == 0 ? LowLatency::Set : LowLatency::Unsupported;
}

#else

LowLatency RequestLowLatency(int) { return LowLatency::Unsupported; }

#endif

LowLatency RequestLowLatency(QSerialPort& port) {
#if defined(Q_OS_UNIX)
  return port.isOpen() ? RequestLowLatency(int(port.handle())) : LowLatency::Unsupported;
#else
  Q_UNUSED(port);
  return LowLatency::Unsupported;
#endif
}

}  // namespace modFunc

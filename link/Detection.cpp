#include "link/Detection.h"

#include <QSerialPort>
#include <QTimer>

#include "app/modFunc.h"
#include "link/AttachedPort.h"
#include "link/Busy.h"
#include "link/ComPortName.h"
#include "link/Frames.h"
#include "link/PortDriver.h"
#include "link/PortLock.h"
#include "link/Transport.h"
#include "link/WaitLoop.h"

namespace modFunc {

namespace {

constexpr int IdentifyReplyLength = 12;
constexpr int IdentifyWaitMs = 100;

Detection CannotOpen(const QString& device, const QString& reason) {
  Connected = false;
  Detection outcome;
  outcome.result = Detection::CannotOpen;
  outcome.device = device;
  outcome.reason = reason;
  return outcome;
}

// A port still open from the last detection is released first, so that a
// changed COM number really opens the new device.
void ReleasePort() {
  if (QSerialPort* cm = AttachedPort(); cm && cm->isOpen()) cm->close();
}

}  // namespace

QString FirmwareText(const QString& firmware) { return "Firmware: " + firmware; }

QString NotFoundText(int16_t comPort) { return QString("Cannot find device at COM %1 !").arg(comPort); }

// The reason names the device already; the COM number goes before it.
QString CannotOpenText(int16_t comPort, const QString& reason) { return QString("COM%1, ").arg(comPort) + reason; }

Detection DetectProgrammer(int16_t comPort) {
  const QString device = ComPortDevice(comPort);
  if (!device.isEmpty()) return DetectProgrammerOn(device);
  BusyScope busy;
  ReleasePort();
  return CannotOpen(device, QString("no serial port is present for this number on this machine"
                                    " (set QUORVEN_COM%1 to the programmer's device)")
                                .arg(comPort));
}

Detection DetectProgrammerOn(const QString& device) {
  BusyScope busy;
  QSerialPort* cm = AttachedPort();
  QTimer* totmr = AttachedTimer();
  if (!cm || !totmr) return CannotOpen(device, device + ": no serial port is attached to the link");
  ReleasePort();
  cm->setPortName(PortOpenName(device));
  if (!cm->open(QIODevice::ReadWrite)) {
    if (cm->error() != QSerialPort::PermissionError) return CannotOpen(device, device + ": " + cm->errorString());
    // Qt says the same for a device this user may not open and for one that
    // another program holds.
    if (MayOpenDevice(device)) return CannotOpen(device, DeviceInUseText(device));
    return CannotOpen(device, device + ": " + cm->errorString() + " (is your user in the dialout group?)");
  }
  if (!LockOpenedPort(*cm)) {
    cm->close();
    return CannotOpen(device, DeviceInUseText(device));
  }
  RequestLowLatency(*cm);
  // Bytes left in the port would count towards the reply; readAll() alone
  // would not see them before the event loop has run.
  cm->clear(QSerialPort::Input);
  RxText = cm->readAll();

  totmr->setInterval(IdentifyWaitMs);
  TxFrame = IdentifyFrame();
  SendFrame();
  totmr->start();
  TimedOut = false;
  // A fixed wait: the port is not looked at before it ends.
  WaitUntil([] { return TimedOut; });

  Detection outcome;
  outcome.device = device;
  if (BytesWaiting() == IdentifyReplyLength) {
    ReadReply();
    outcome.result = Detection::Found;
    outcome.firmware = QString::fromLatin1(RxBytes.left(IdentifyReplyLength));
    Connected = true;
  } else {
    cm->close();
    outcome.result = Detection::NotFound;
    Connected = false;
  }
  return outcome;
}

}  // namespace modFunc

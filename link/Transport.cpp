#include "link/Transport.h"

#include <QSerialPort>
#include <QTimer>

#include "link/WaitLoop.h"

namespace modFunc {

QByteArray TxFrame;
int16_t ReplyLength = 0;
bool TimedOut = false;
QByteArray RxText;
QByteArray RxBytes;

static QSerialPort* cm = nullptr;
static QTimer* totmr = nullptr;

void AttachLink(QSerialPort* port, QTimer* timer) {
  cm = port;
  totmr = timer;
  QObject::connect(totmr, &QTimer::timeout, totmr, &totmr_Timer);
  QObject::connect(cm, &QSerialPort::errorOccurred, cm, [port](QSerialPort::SerialPortError error) {
    // Closing from inside the port's own signal (it may come from open()) is
    // not safe; close it from the event loop instead, once.
    if (error == QSerialPort::ResourceError)
      QMetaObject::invokeMethod(port, [port] { if (port->isOpen()) port->close(); }, Qt::QueuedConnection);
  });
}

QSerialPort* LinkPort() { return cm; }
QTimer* LinkTimer() { return totmr; }

void totmr_Timer() {
  TimedOut = true;
  totmr->stop();
}

void ConfigurePort() {
  cm->setBaudRate(QSerialPort::Baud57600);
  cm->setParity(QSerialPort::NoParity);
  cm->setDataBits(QSerialPort::Data8);
  cm->setStopBits(QSerialPort::OneStop);
  cm->setFlowControl(QSerialPort::NoFlowControl);
  cm->setReadBufferSize(0);
}

int BytesWaiting() { return cm && cm->isOpen() ? int(cm->bytesAvailable()) : 0; }

void SendFrame() {
  if (cm && cm->isOpen()) cm->write(TxFrame);
}

void WaitReply() {
  totmr->setInterval(1000);
  TimedOut = false;
  totmr->start();
  WaitUntil([] { return BytesWaiting() >= ReplyLength || TimedOut; });
  if (!TimedOut) totmr->stop();
}

void ReadReply() {
  RxText = cm && cm->isOpen() ? cm->readAll() : QByteArray();
  RxBytes = RxText;
}

void Exchange(const QByteArray& frame, int16_t replyLength) {
  TxFrame = frame;
  SendFrame();
  ReplyLength = replyLength;
  WaitReply();
  ReadReply();
}

}  // namespace modFunc

#include "link/Transport.h"

#include <QSerialPort>
#include <QTimer>
#include <memory>

#include "link/WaitLoop.h"

namespace modFunc {

QByteArray TxFrame;
int16_t ReplyLength = 0;
bool TimedOut = false;
QByteArray RxText;
QByteArray RxBytes;

namespace {

class SerialChannel : public LinkChannel {
public:
  SerialChannel(QSerialPort* port, QTimer* timer) : cm(port), totmr(timer) {}

  int BytesWaiting() override { return cm->isOpen() ? int(cm->bytesAvailable()) : 0; }
  void Write(const QByteArray& bytes) override {
    if (cm->isOpen()) cm->write(bytes);
  }
  QByteArray ReadAll() override { return cm->isOpen() ? cm->readAll() : QByteArray(); }
  void WaitReply() override {
    totmr->setInterval(1000);
    TimedOut = false;
    totmr->start();
    WaitUntil([this] { return BytesWaiting() >= ReplyLength || TimedOut; });
    if (!TimedOut) totmr->stop();
  }

  QSerialPort* const cm;
  QTimer* const totmr;
};

std::unique_ptr<SerialChannel> serial;
LinkChannel* current = nullptr;

}  // namespace

void AttachLink(QSerialPort* cm, QTimer* totmr) {
  serial = std::make_unique<SerialChannel>(cm, totmr);
  current = serial.get();
  // A coarse timer may end the one-second wait up to 5% early.
  totmr->setTimerType(Qt::PreciseTimer);
  QObject::connect(totmr, &QTimer::timeout, totmr, &totmr_Timer);
  QObject::connect(cm, &QSerialPort::errorOccurred, cm, [cm](QSerialPort::SerialPortError error) {
    // Closing from inside the port's own signal (it may come from open()) is
    // not safe; close it from the event loop instead, once.
    const bool lineGone = error == QSerialPort::ResourceError || error == QSerialPort::ReadError ||
                          error == QSerialPort::WriteError;
    if (lineGone)
      QMetaObject::invokeMethod(cm, [cm] { if (cm->isOpen()) cm->close(); }, Qt::QueuedConnection);
  });
}

LinkChannel* UseLinkChannel(LinkChannel* channel) {
  LinkChannel* before = current;
  current = channel;
  return before;
}

void totmr_Timer() {
  TimedOut = true;
  if (serial) serial->totmr->stop();
}

void ConfigurePort() {
  QSerialPort* cm = serial->cm;
  cm->setBaudRate(QSerialPort::Baud57600);
  cm->setParity(QSerialPort::NoParity);
  cm->setDataBits(QSerialPort::Data8);
  cm->setStopBits(QSerialPort::OneStop);
  cm->setFlowControl(QSerialPort::NoFlowControl);
  cm->setReadBufferSize(0);
}

int BytesWaiting() { return current ? current->BytesWaiting() : 0; }

void SendFrame() {
  if (current) current->Write(TxFrame);
}

void WaitReply() {
  if (current)
    current->WaitReply();
  else
    TimedOut = true;
}

void ReadReply() {
  RxText = current ? current->ReadAll() : QByteArray();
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

#include "link/Transport.h"

#include <QDeadlineTimer>
#include <QSerialPort>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "app/modFunc.h"
#include "link/AttachedPort.h"
#include "link/WaitLoop.h"

namespace modFunc {

QByteArray TxFrame;
int16_t ReplyLength = 0;
bool TimedOut = false;
QByteArray RxText;
QByteArray RxBytes;

namespace {

// How long after its time-out a reply may still come before the next frame
// goes out without it.
constexpr int LateReplyGraceMs = 1000;

class SerialChannel : public LinkChannel {
public:
  SerialChannel(QSerialPort* port, QTimer* timer) : cm(port), totmr(timer) {
    grace.setSingleShot(true);
    grace.setTimerType(Qt::PreciseTimer);
    QObject::connect(&grace, &QTimer::timeout, &grace, [this] { graceOver = true; });
  }

  int BytesWaiting() override { return cm->isOpen() ? int(cm->bytesAvailable()) : 0; }

  void Write(const QByteArray& bytes) override {
    SettleLateReply();
    if (!cm->isOpen()) return;
    // Whatever waits now answers no frame still to come: the rest of a late
    // reply, bytes beyond a reply's length. Left there, it would be taken as
    // the start of this frame's reply and shift every reply after it.
    // clear() also empties the system's queue, which Qt may not have read yet.
    cm->clear(QSerialPort::Input);
    taken = 0;
    cm->write(bytes);
    // Out now rather than at the event loop's next turn, which every exchange would wait for.
    cm->flush();
  }

  QByteArray ReadAll() override {
    if (!cm->isOpen()) return QByteArray();
    QByteArray all = cm->readAll();
    taken += all.size();
    return all;
  }

  void WaitReply() override {
    if (!cm->isOpen()) {
      TimedOut = true;
      return;
    }
    const int64_t replyStart = taken;
    totmr->setInterval(1000);
    TimedOut = false;
    totmr->start();
    WaitUntil([this] { return BytesWaiting() >= ReplyLength || TimedOut || !cm->isOpen(); });
    if (!cm->isOpen()) TimedOut = true;
    totmr->stop();
    if (TimedOut && cm->isOpen()) OweReply(replyStart + ReplyLength);
  }

  // The port closed: nothing of what it owed can come any more.
  void Forget() {
    lateEnd = -1;
    taken = 0;
  }

  QSerialPort* const cm;
  QTimer* const totmr;

private:
  // A timed-out wait leaves its reply outstanding up to byte end of what the
  // port delivers, counted like taken.
  void OweReply(int64_t end) {
    lateEnd = std::max(lateEnd, end);
    lateDeadline = QDeadlineTimer(LateReplyGraceMs, Qt::PreciseTimer);
  }

  // Gives an outstanding reply the rest of its grace to arrive, so that it
  // is thrown away as a whole instead of spilling into the next reply.
  void SettleLateReply() {
    const int64_t end = lateEnd;
    lateEnd = -1;
    const auto arrived = [this, end] { return taken + BytesWaiting() >= end; };
    if (end < 0 || !cm->isOpen() || arrived() || lateDeadline.hasExpired()) return;
    graceOver = false;
    grace.start(int(std::max<qint64>(1, lateDeadline.remainingTime())));
    WaitUntil([&] { return graceOver || !cm->isOpen() || arrived(); });
    grace.stop();
  }

  // Bytes taken out of the port since the last frame went out.
  int64_t taken = 0;
  int64_t lateEnd = -1;
  QDeadlineTimer lateDeadline;
  QTimer grace;
  bool graceOver = false;
};

std::unique_ptr<SerialChannel> serial;
LinkChannel* current = nullptr;
std::function<void()> linkLost;
QList<QMetaObject::Connection> attachments;

void LineFailed(QSerialPort* cm) {
  if (!cm->isOpen()) return;
  cm->close();
  Connected = false;
  if (linkLost) linkLost();
}

}  // namespace

void AttachLink(QSerialPort* cm, QTimer* totmr) {
  DetachLink();
  serial = std::make_unique<SerialChannel>(cm, totmr);
  current = serial.get();
  // A coarse timer may end the one-second wait up to 5% early.
  totmr->setTimerType(Qt::PreciseTimer);
  SerialChannel* channel = serial.get();
  attachments << QObject::connect(totmr, &QTimer::timeout, totmr, &totmr_Timer)
              << QObject::connect(cm, &QIODevice::aboutToClose, cm, [channel] { channel->Forget(); })
              << QObject::connect(cm, &QSerialPort::errorOccurred, cm, [cm](QSerialPort::SerialPortError error) {
                   // Closing from inside the port's own signal (it may come
                   // from open()) is not safe; close it from the event loop
                   // instead, once.
                   const bool lineGone = error == QSerialPort::ResourceError || error == QSerialPort::ReadError ||
                                         error == QSerialPort::WriteError;
                   if (lineGone) QMetaObject::invokeMethod(cm, [cm] { LineFailed(cm); }, Qt::QueuedConnection);
                 });
}

void DetachLink() {
  for (const QMetaObject::Connection& c : attachments) QObject::disconnect(c);
  attachments.clear();
  if (current == serial.get()) current = nullptr;
  serial.reset();
}

void SetLinkLostHandler(std::function<void()> handler) { linkLost = std::move(handler); }

QSerialPort* AttachedPort() { return serial ? serial->cm : nullptr; }

QTimer* AttachedTimer() { return serial ? serial->totmr : nullptr; }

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

#include "link/Transport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSerialPort>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "app/modFunc.h"
#include "link/AttachedPort.h"
#include "link/PortDriver.h"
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
// Far beyond the longest reply; all a unit that never stops sending can make
// the port hold.
constexpr qint64 InputHeldMax = 4096;

class SerialChannel : public LinkChannel {
public:
  SerialChannel(QSerialPort* port, QTimer* timer) : cm(port), totmr(timer) {
    for (QTimer* t : {&grace, &guard}) {
      t->setSingleShot(true);
      t->setTimerType(Qt::PreciseTimer);
    }
    QObject::connect(&grace, &QTimer::timeout, &grace, [this] { graceOver = true; });
    QObject::connect(&guard, &QTimer::timeout, &guard, [this] { guardOver = true; });
  }

  int BytesWaiting() override { return cm->isOpen() ? int(cm->bytesAvailable()) : 0; }

  void Write(const QByteArray& bytes) override {
    SettleLateReply();
    if (!cm->isOpen()) return;
    // Whatever waits now answers no frame still to come: the rest of a late
    // reply, bytes beyond a reply's length. Left there, it would be taken as
    // the start of this frame's reply and shift every reply after it.
    DropWaiting();
    taken = 0;
    lateEnd = -1;
    awaiting = true;
    cm->write(bytes);
    // Out now rather than at the event loop's next turn, which every exchange would wait for.
    cm->flush();
  }

  QByteArray ReadAll() override {
    if (!cm->isOpen()) return QByteArray();
    QByteArray all = cm->readAll();
    taken += all.size();
    awaiting = false;
    return all;
  }

  void WaitReply() override {
    if (!cm->isOpen()) {
      TimedOut = true;
      return;
    }
    awaiting = true;
    const int64_t replyStart = taken;
    totmr->setInterval(1000);
    TimedOut = false;
    totmr->start();
    WaitUntil([this] { return BytesWaiting() >= ReplyLength || TimedOut || !cm->isOpen(); });
    if (!cm->isOpen()) TimedOut = true;
    totmr->stop();
    if (TimedOut && cm->isOpen()) {
      OweReply(replyStart + ReplyLength);
      // What comes from now on is late and is accounted as it comes; what
      // came in time is still there for the sender to take.
      awaiting = false;
    }
  }

  void OpenAccount() override {
    if (cm->isOpen()) DropWaiting();
    outOfStep = false;
  }

  bool InStep() override {
    SettleLateReply();
    if (cm->isOpen()) DropWaiting();
    return !outOfStep;
  }

  bool QuietFor(int ms) override {
    if (!cm->isOpen()) return false;
    DropWaiting();
    guardOver = false;
    guard.start(ms);
    WaitUntil([this] { return guardOver || !cm->isOpen(); });
    guard.stop();
    if (!cm->isOpen()) return false;
    DropWaiting();
    return !outOfStep;
  }

  // Input that nobody is waiting for is taken out as it comes, so that a
  // unit sending without end cannot fill the program's memory.
  void InputArrived() {
    if (!awaiting) DropHeld();
  }

  // The port closed: nothing of what it owed can come any more.
  void Forget() {
    lateEnd = -1;
    taken = 0;
    awaiting = false;
  }

  QSerialPort* const cm;
  QTimer* const totmr;

private:
  // A timed-out wait leaves its reply outstanding up to byte end of what the
  // port delivers, counted like taken.
  void OweReply(int64_t end) {
    lateEnd = std::max(lateEnd, end);
    lateInTime = taken;
    lateDeadline = QDeadlineTimer(LateReplyGraceMs, Qt::PreciseTimer);
    NoteLateArrivals();
  }

  // While the grace lasts, every byte that has reached the port may still
  // belong to the late reply.
  void NoteLateArrivals() {
    if (lateEnd < 0 || lateDeadline.hasExpired()) return;
    lateInTime = std::min<int64_t>(lateEnd, taken + cm->bytesAvailable() + BytesQueuedInSystem(*cm));
  }

  // count bytes leave the port without a reply that asked for them: those of
  // a late reply that came in its grace quietly, any other puts the account
  // out of step.
  void Account(int64_t count) {
    if (count <= 0) return;
    const int64_t quiet = lateEnd >= 0 ? std::clamp<int64_t>(lateInTime - taken, 0, count) : 0;
    taken += count;
    if (count > quiet) outOfStep = true;
  }

  // Takes out what Qt holds of the port's input.
  void DropHeld() {
    if (!cm->isOpen()) return;
    NoteLateArrivals();
    const qint64 held = cm->bytesAvailable();
    cm->skip(held);
    Account(held);
  }

  // Empties the port, the system's queue included, which Qt reads only when
  // events are processed. Flushing that queue instead would lose, uncounted,
  // a byte that arrived in the instant between counting and flushing: the
  // very byte that shifts every reply after it.
  void DropWaiting() {
    awaiting = false;
    for (int round = 0; round < 8 && cm->isOpen() && BytesQueuedInSystem(*cm) > 0; ++round)
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    DropHeld();
  }

  // Gives an outstanding reply the rest of its grace to arrive, so that it
  // is thrown away as a whole instead of spilling into the next reply.
  void SettleLateReply() {
    const auto arrived = [this] { return taken + BytesWaiting() >= lateEnd; };
    if (lateEnd < 0 || !cm->isOpen() || arrived() || lateDeadline.hasExpired()) return;
    awaiting = false;
    graceOver = false;
    grace.start(int(std::max<qint64>(1, lateDeadline.remainingTime())));
    WaitUntil([&] { return graceOver || !cm->isOpen() || arrived(); });
    grace.stop();
  }

  // Bytes taken out of the port since the last frame went out.
  int64_t taken = 0;
  // A reply that timed out may still deliver up to here; of it, the bytes up
  // to lateInTime came within its grace.
  int64_t lateEnd = -1;
  int64_t lateInTime = 0;
  QDeadlineTimer lateDeadline;
  // A sender is about to take what arrives: the reply to its frame.
  bool awaiting = false;
  bool outOfStep = false;
  QTimer grace, guard;
  bool graceOver = false, guardOver = false;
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
              << QObject::connect(cm, &QIODevice::readyRead, cm, [channel] { channel->InputArrived(); })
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
  cm->setReadBufferSize(InputHeldMax);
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

void OpenLinkAccount() {
  if (current) current->OpenAccount();
}

bool LinkInStep() { return !current || current->InStep(); }

bool LinkStaysQuiet() { return !current || current->QuietFor(QuietGuardMs); }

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

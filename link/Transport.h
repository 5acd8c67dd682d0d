#pragma once
#include <QByteArray>
#include <cstdint>
#include <functional>

class QSerialPort;
class QTimer;

namespace modFunc {

extern QByteArray TxFrame;
extern int16_t ReplyLength;
extern bool TimedOut;
extern QByteArray RxText;
extern QByteArray RxBytes;

// The line to the programmer as the transport sees it. The program uses the
// serial port; a fuzzer or a unit test can put a byte stream in its place.
class LinkChannel {
public:
  virtual ~LinkChannel() = default;
  virtual int BytesWaiting() = 0;
  virtual void Write(const QByteArray& bytes) = 0;
  virtual QByteArray ReadAll() = 0;
  // Until at least ReplyLength bytes are waiting or the time-out has passed;
  // leaves TimedOut telling which.
  virtual void WaitReply() = 0;
};

// The port and the timer belong to the main window; the link borrows them
// and makes them the current channel. A port that fails under a transfer
// (cable pulled) is closed once: Connected becomes false, the lost-line
// handler runs, and every wait on the closed port ends at once as a time-out.
void AttachLink(QSerialPort* cm, QTimer* totmr);
// Forgets the attached port and timer before their owner destroys them.
void DetachLink();
// Runs once each time the attached port is closed because its line failed;
// nullptr: nothing runs. The front end tells the user there. It may run in
// the middle of a wait, so it must not wait itself.
void SetLinkLostHandler(std::function<void()> handler);
// Replaces the current channel (nullptr: none); returns the one before.
LinkChannel* UseLinkChannel(LinkChannel* channel);

// The tick of totmr: ends the wait in progress.
void totmr_Timer();

// Applies "57600,N,8,1" with raw reads to the attached port.
void ConfigurePort();
int BytesWaiting();
// On the serial port, a reply whose wait timed out first gets up to one
// second after that time-out to arrive; then everything waiting is thrown
// away, since none of it can answer the frame about to go out.
void SendFrame();
void WaitReply();
void ReadReply();

// One exchange: frame into TxFrame, send, wait for replyLength bytes or the
// time-out, take whatever arrived.
void Exchange(const QByteArray& frame, int16_t replyLength);

}  // namespace modFunc

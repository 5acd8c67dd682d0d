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
  // From now on every byte that comes must belong to a reply asked for.
  virtual void OpenAccount() = 0;
  // Takes what waits (giving a late reply the rest of its grace first) and
  // tells whether every byte since OpenAccount belonged to a reply.
  virtual bool InStep() = 0;
  // The same once the line has stayed quiet for ms more.
  virtual bool QuietFor(int ms) = 0;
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

// The protocol frames nothing: a reply is known only by its length, so the
// link keeps an account of what it owes. A byte that comes when no reply is
// owed, beyond what was owed, or in place of a reply the link has given up
// on, proves that some reply was not what it seemed: the account is then out
// of step until it is opened again. Only the rest of a reply that timed out,
// arriving within its grace, is dropped quietly. While nothing is owed (an
// idle port), input is read and thrown away as it comes.
//
// Opens the account: what is waiting now is thrown away and forgotten.
void OpenLinkAccount();
// Before an operation's frame: true while every byte since the account was
// opened belonged to a reply.
bool LinkInStep();
// How long the line must stay quiet after an operation's last reply before
// its outcome is told: a few bytes and a USB adapter's latency.
constexpr int QuietGuardMs = 20;
// Waits QuietGuardMs; true when nothing came that no reply asked for, and
// the port is still open.
bool LinkStaysQuiet();

// One exchange: frame into TxFrame, send, wait for replyLength bytes or the
// time-out, take whatever arrived.
void Exchange(const QByteArray& frame, int16_t replyLength);

}  // namespace modFunc

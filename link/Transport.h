#pragma once
#include <QByteArray>
#include <cstdint>

class QSerialPort;
class QTimer;

namespace modFunc {

extern QByteArray TxFrame;
extern int16_t ReplyLength;
extern bool TimedOut;
extern QByteArray RxText;
extern QByteArray RxBytes;

// The port and the timer belong to the main window; the link borrows them.
// Also arranges that a port which fails under a transfer (cable pulled) is
// closed once, so the waits on it end as time-outs.
void AttachLink(QSerialPort* cm, QTimer* totmr);
QSerialPort* LinkPort();
QTimer* LinkTimer();

// The tick of totmr: ends the wait in progress.
void totmr_Timer();

// Applies "57600,N,8,1" with raw reads.
void ConfigurePort();
int BytesWaiting();
void SendFrame();
void WaitReply();
void ReadReply();

// One exchange: frame into TxFrame, send, wait for replyLength bytes or the
// time-out, take whatever arrived.
void Exchange(const QByteArray& frame, int16_t replyLength);

}  // namespace modFunc

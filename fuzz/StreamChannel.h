#pragma once
// The programmer played from a byte stream: before each wait one byte says
// how much of the stream arrives (high bit: the whole reply the wait asks
// for, plus up to 15 bytes more; otherwise 0 to 127 bytes), and bytes not
// taken stay for the next read; bytes still untaken when the next frame
// goes out answered nothing. Writes go nowhere; nothing waits.
#include <QByteArray>
#include <QtGlobal>
#include <cstddef>
#include <cstdint>

#include "link/Transport.h"
#include "ops/DeviceOperations.h"

class StreamChannel final : public modFunc::LinkChannel {
public:
  // stopAtWait: the wait (counted from 1) during which a stop is asked for,
  // as a click handled inside it would; 0: none.
  StreamChannel(const uint8_t* data, size_t size, int stopAtWait = 0)
      : data(data), size(size), stopAtWait(stopAtWait) {}
  DeviceOperations* ops = nullptr;

  int BytesWaiting() override { return int(pending.size()); }
  void Write(const QByteArray&) override { InStep(); }
  QByteArray ReadAll() override {
    QByteArray all;
    all.swap(pending);
    return all;
  }
  void WaitReply() override {
    if (++waits == stopAtWait && ops) ops->RequestStop();
    if (at < size) {
      const uint8_t control = data[at++];
      const size_t owed = size_t(qMax<int>(0, modFunc::ReplyLength - int(pending.size())));
      const size_t wanted = (control & 0x80) ? owed + (control & 0x0F) : size_t(control & 0x7F);
      const size_t taken = qMin(wanted, size - at);
      pending.append(reinterpret_cast<const char*>(data + at), qsizetype(taken));
      at += taken;
    }
    modFunc::TimedOut = pending.size() < modFunc::ReplyLength;
  }
  void OpenAccount() override {
    pending.clear();
    outOfStep = false;
  }
  bool InStep() override {
    outOfStep = outOfStep || !pending.isEmpty();
    pending.clear();
    return !outOfStep;
  }
  bool QuietFor(int) override { return InStep(); }

private:
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  QByteArray pending;
  bool outOfStep = false;
  int stopAtWait;
  int waits = 0;
};

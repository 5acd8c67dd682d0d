#include <QSerialPort>
#include <QTimer>
#include <QtTest/QtTest>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <functional>
#include <memory>

#include "app/modFunc.h"
#include "fuzz/StreamChannel.h"
#include "link/Transport.h"

using namespace modFunc;

namespace {

// One implementation of LinkChannel with the other end of its line: what
// the peer sends is waiting for the channel's next wait.
class ChannelFixture {
public:
  virtual ~ChannelFixture() = default;
  // Empty when the channel is ready.
  virtual QString Failure() const { return {}; }
  virtual LinkChannel& Channel() = 0;
  // May put another channel in the place of the one Channel gave.
  virtual void PeerSends(const QByteArray& bytes) = 0;
};

// The program's channel: the real QSerialPort, attached as the main window
// attaches it, on a pseudo-terminal whose other end the test writes.
class SerialFixture final : public ChannelFixture {
public:
  SerialFixture() {
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
      failure = "openpty failed";
      return;
    }
    // Raw before the port opens, so that nothing is echoed or held back.
    termios settings{};
    ::tcgetattr(slave, &settings);
    ::cfmakeraw(&settings);
    ::tcsetattr(slave, TCSANOW, &settings);
    AttachLink(&cm, &totmr);
    ConfigurePort();
    cm.setPortName(QString::fromLocal8Bit(name));
    if (!cm.open(QIODevice::ReadWrite)) failure = "cannot open " + cm.portName() + ": " + cm.errorString();
    // The channel AttachLink made current.
    channel = UseLinkChannel(nullptr);
    UseLinkChannel(channel);
  }
  ~SerialFixture() override {
    DetachLink();
    cm.close();
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
  }
  QString Failure() const override { return failure; }
  LinkChannel& Channel() override { return *channel; }
  void PeerSends(const QByteArray& bytes) override {
    if (::write(master, bytes.constData(), size_t(bytes.size())) != bytes.size()) qWarning("the peer's write failed");
  }

private:
  int master = -1;
  int slave = -1;
  QSerialPort cm;
  QTimer totmr;
  LinkChannel* channel = nullptr;
  QString failure;
};

// The fuzzers' channel: the peer's bytes become the stream's next piece.
class StreamFixture final : public ChannelFixture {
public:
  StreamFixture() : channel(std::make_unique<StreamChannel>(nullptr, 0)) {}
  LinkChannel& Channel() override { return *channel; }
  void PeerSends(const QByteArray& bytes) override {
    script = char(bytes.size() & 0x7F) + bytes;
    channel = std::make_unique<StreamChannel>(reinterpret_cast<const uint8_t*>(script.constData()), script.size());
  }

private:
  QByteArray script;
  std::unique_ptr<StreamChannel> channel;
};

const std::pair<const char*, std::function<std::unique_ptr<ChannelFixture>()>> ChannelImplementations[] = {
    {"serial port", [] { return std::make_unique<SerialFixture>(); }},
    {"fuzzers' stream", [] { return std::make_unique<StreamFixture>(); }},
};

}  // namespace

// What every LinkChannel does, as the transport relies on it: a wait ends
// once the reply is there or its time is up and says which in TimedOut,
// what is counted as waiting is what a read takes, and a read empties it.
class LinkChannelContractTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ChannelFixture> fixture;

private slots:
  void cleanup() { fixture.reset(); }

  void wait_data() {
    QTest::addColumn<QString>("implementation");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<int>("replyLength");
    QTest::addColumn<bool>("timedOut");
    const struct {
      const char* name;
      QByteArray sent;
      int replyLength;
      bool timedOut;
    } cases[] = {
        {"whole reply", QByteArray("\x4E\x00\x12\x34", 4), 4, false},
        {"one byte", "Y", 1, false},
        {"part of the reply", "AB", 4, true},
        {"nothing", {}, 1, true},
    };
    for (const auto& [implementation, make] : ChannelImplementations)
      for (const auto& c : cases)
        QTest::addRow("%s, %s", implementation, c.name) << implementation << c.sent << c.replyLength << c.timedOut;
  }
  void wait() {
    QFETCH(QString, implementation);
    QFETCH(QByteArray, sent);
    QFETCH(int, replyLength);
    QFETCH(bool, timedOut);
    for (const auto& [name, make] : ChannelImplementations)
      if (implementation == name) fixture = make();
    QVERIFY2(fixture->Failure().isEmpty(), qPrintable(fixture->Failure()));
    fixture->Channel().Write(QByteArray("\x00\x00\x00\x01I", 5));
    if (!sent.isEmpty()) fixture->PeerSends(sent);
    LinkChannel& channel = fixture->Channel();
    ReplyLength = int16_t(replyLength);
    TimedOut = !timedOut;
    channel.WaitReply();
    QCOMPARE(TimedOut, timedOut);
    QCOMPARE(channel.BytesWaiting() >= replyLength, !timedOut);
    const int waiting = channel.BytesWaiting();
    const QByteArray taken = channel.ReadAll();
    QCOMPARE(taken.size(), waiting);
    QCOMPARE(taken, sent);
    QCOMPARE(channel.BytesWaiting(), 0);
    QCOMPARE(channel.ReadAll(), QByteArray());
  }
};

QTEST_GUILESS_MAIN(LinkChannelContractTest)
#include "tst_link_channel_contract.moc"

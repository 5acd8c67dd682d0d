/*
 * Checks the bytes of the frames sent to the programmer and the mapping from COM numbers to device
 * names, without opening a port. A frame is a four-byte length, a command letter and its data, and
 * the length counts the letter together with the data.
 */
#include <QtTest/QtTest>

#include "link/ComPortName.h"
#include "link/Frames.h"

using namespace modFunc;

// Frame bytes and the COM number rule: pure functions, no port.
class FramesTest : public QObject {
  Q_OBJECT

private slots:
  void frames_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("identify") << IdentifyFrame() << QByteArray::fromHex("0000000149");
    QTest::newRow("closing V") << ClosingVFrame() << QByteArray::fromHex("0000000456000000");
    QTest::newRow("closing S") << ClosingSFrame() << QByteArray::fromHex("000000025300");
    // The letter and five data bytes make a length of 6.
    QTest::newRow("read") << Frame('R', {0x1F, 0x00, 0x1F, 0xFF, 0x08}) << QByteArray::fromHex("00000006521F001FFF08");
  }
  void frames() {
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, bytes);
    QCOMPARE(frame.toHex(' '), bytes.toHex(' '));
  }

  void lengthIsBigEndianPayloadLength() {
    const QByteArray data(256, char(0xA5));
    const QByteArray frame = Frame('D', data);
    // 256 data bytes and the letter 'D' make 257, which is 0x0101; with the four length bytes the
    // frame has 261.
    QCOMPARE(frame.left(5).toHex(' '), QByteArray("00 00 01 01 44"));
    QCOMPARE(frame.size(), 261);
    QCOMPARE(frame.mid(5), data);
  }

  void comPortOrder() {
    const QStringList present = {"/dev/ttyS1", "/dev/ttyUSB10", "/dev/ttyS0", "/dev/ttyUSB2", "/dev/ttyACM1",
                                 "/dev/ttyACM0", "/dev/ttyAMA0"};
    // Groups come in the order ACM, USB, AMA, S, and inside a group the number is compared as a
    // number, so ttyUSB2 precedes ttyUSB10.
    QCOMPARE(OrderComPorts(present), (QStringList{"/dev/ttyACM0", "/dev/ttyACM1", "/dev/ttyUSB2", "/dev/ttyUSB10",
                                                   "/dev/ttyAMA0", "/dev/ttyS0", "/dev/ttyS1"}));
  }

  void environmentNamesTheDevice() {
    qputenv("QUORVEN_COM7", "/dev/pts/42");
    // The variable's value comes back as it stands, although the test creates no such device.
    QCOMPARE(ComPortDevice(7), QString("/dev/pts/42"));
    qunsetenv("QUORVEN_COM7");
#ifndef Q_OS_WIN
    // Nothing on a build machine has 16 serial ports.
    QCOMPARE(ComPortDevice(16), QString());
#endif
  }
};

QTEST_GUILESS_MAIN(FramesTest)
#include "tst_frames.moc"

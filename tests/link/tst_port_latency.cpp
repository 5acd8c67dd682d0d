#include <QSerialPort>
#include <QTemporaryFile>
#include <QTimer>
#include <QtTest/QtTest>
#include <termios.h>

#include "app/modFunc.h"
#include "link/Frames.h"
#include "link/PortDriver.h"
#include "link/Transport.h"
#include "tests/support/SimUnit.h"

using namespace modFunc;

namespace {

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b) &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

}  // namespace

// The request for low latency where it cannot be granted: the simulated
// unit's pseudo-terminal, descriptors that are no serial device, a closed
// port. Each leaves the port as it was.
class PortLatencyTest : public QObject {
  Q_OBJECT

private slots:
  void harmlessOnAPseudoTerminal() {
    SimUnit sim;
    QVERIFY2(sim.IsRunning(), qPrintable(sim.Errors()));
    QSerialPort cm;
    QTimer totmr;
    AttachLink(&cm, &totmr);
    ConfigurePort();
    cm.setPortName(sim.LinkPath());
    QVERIFY2(cm.open(QIODevice::ReadWrite), qPrintable(cm.errorString()));
    termios before{}, after{};
    QCOMPARE(tcgetattr(int(cm.handle()), &before), 0);

    QCOMPARE(RequestLowLatency(cm), LowLatency::Unsupported);
    QCOMPARE(tcgetattr(int(cm.handle()), &after), 0);
    QVERIFY(SameSettings(before, after));
    QVERIFY(cm.isOpen());
    QCOMPARE(cm.error(), QSerialPort::NoError);

    // The line still carries an exchange both ways.
    // The identify reply: the firmware text.
    Exchange(IdentifyFrame(), 12);
    QVERIFY(!TimedOut);
    QCOMPARE(RxText.size(), 12);
    QCOMPARE(sim.Frames(), QList<QByteArray>{IdentifyFrame()});
    cm.close();
    DetachLink();
  }

  void nothingToAskElsewhere() {
    QCOMPARE(RequestLowLatency(-1), LowLatency::Unsupported);
    QTemporaryFile file;
    QVERIFY(file.open());
    QCOMPARE(RequestLowLatency(int(file.handle())), LowLatency::Unsupported);
    QSerialPort closed;
    QCOMPARE(RequestLowLatency(closed), LowLatency::Unsupported);
  }
};

QTEST_GUILESS_MAIN(PortLatencyTest)
#include "tst_port_latency.moc"

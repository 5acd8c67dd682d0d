#include <QElapsedTimer>
#include <QSerialPort>
#include <QTimer>
#include <QtTest/QtTest>
#include <ctime>

#include "link/Frames.h"
#include "link/Transport.h"
#include "tests/support/SimUnit.h"

using namespace modFunc;

// The exchange over a real serial port on the simulated unit's pty.
class TransportTest : public QObject {
  Q_OBJECT

  std::unique_ptr<SimUnit> sim;
  std::unique_ptr<QSerialPort> cm;
  std::unique_ptr<QTimer> totmr;

  void Connect(const QStringList& options) {
    sim = std::make_unique<SimUnit>(options);
    QVERIFY2(sim->IsRunning(), qPrintable(sim->Errors()));
    cm = std::make_unique<QSerialPort>();
    totmr = std::make_unique<QTimer>();
    AttachLink(cm.get(), totmr.get());
    ConfigurePort();
    cm->setPortName(sim->LinkPath());
    QVERIFY2(cm->open(QIODevice::ReadWrite), qPrintable(cm->errorString()));
    cm->clear(QSerialPort::Input);
  }

  static QByteArray V() { return Frame('V', {5, 0, 50}); }

private slots:
  void cleanup() {
    UseLinkChannel(nullptr);
    cm.reset();
    totmr.reset();
    sim.reset();
  }

  void replyJustBeforeTheTimeOutEndsTheWait() {
    Connect({"--delay-ms", "900"});
    Exchange(V(), 1);
    QVERIFY(!TimedOut);
    QVERIFY(!totmr->isActive());
    QCOMPARE(RxText, QByteArray("K"));
    QCOMPARE(RxBytes, RxText);
    QCOMPARE(sim->Frames(), QList<QByteArray>{QByteArray::fromHex("0000000456050032")});
  }

  void noReplyTimesOutAfterOneSecond() {
    Connect({"--silent"});
    QElapsedTimer clock;
    clock.start();
    const std::clock_t cpuBefore = std::clock();
    Exchange(V(), 1);
    const double cpuSeconds = double(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    QVERIFY(TimedOut);
    QVERIFY(!totmr->isActive());
    QVERIFY2(clock.elapsed() >= 990, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(RxText.isEmpty());
    QVERIFY(RxBytes.isEmpty());
    // The wait sleeps between events; a spinning wait would use the whole second.
    QVERIFY2(cpuSeconds < 0.3, qPrintable(QString("%1 s of processor time").arg(cpuSeconds)));
  }

  void longerReplyIsReadWhole() {
    Connect({"--extra", "1"});
    Exchange(V(), 1);
    QVERIFY(!TimedOut);
    QCOMPARE(RxText, QByteArray("K\xEE"));
  }

  void replyInPiecesIsAwaitedWhole() {
    Connect({"--chunk", "50:20"});
    Exchange(Frame('R', {0, 0, 0, 0xFF, 8}), 260);
    QVERIFY(!TimedOut);
    QCOMPARE(RxText.size(), 260);
  }

  void lateBytesAreFoundByTheNextRead() {
    Connect({"--delay", "V:1300"});
    Exchange(V(), 1);
    QVERIFY(TimedOut);
    QVERIFY(RxText.isEmpty());
    Exchange(ClosingSFrame(), 1);
    QVERIFY(!TimedOut);
    QVERIFY2(RxText.startsWith('K'), RxText.toHex().constData());
  }

  void hangUpDuringAWaitEndsItAsATimeOut() {
    Connect({"--hangup-after", "0"});
    const std::clock_t cpuBefore = std::clock();
    Exchange(V(), 1);
    QVERIFY(TimedOut);
    QVERIFY(RxText.isEmpty());
    QTest::qWait(200);
    QVERIFY(!cm->isOpen());
    // A closed port is not polled: the next exchange waits its second quietly.
    Exchange(V(), 1);
    QVERIFY(TimedOut);
    const double cpuSeconds = double(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    QVERIFY2(cpuSeconds < 0.5, qPrintable(QString("%1 s of processor time").arg(cpuSeconds)));
    QVERIFY(sim->WaitForReplug());
    cm->setPortName(sim->LinkPath());
    QVERIFY2(cm->open(QIODevice::ReadWrite), qPrintable(cm->errorString()));
    Exchange(V(), 1);
    QCOMPARE(RxText, QByteArray("K"));
  }
};

QTEST_GUILESS_MAIN(TransportTest)
#include "tst_transport.moc"

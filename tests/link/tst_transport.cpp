#include <QElapsedTimer>
#include <QSerialPort>
#include <QThread>
#include <QTimer>
#include <QtTest/QtTest>
#include <ctime>

#include "app/modFunc.h"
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
    SetLinkLostHandler(nullptr);
    DetachLink();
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

  // A reply that comes after its wait has timed out is still on its way when
  // the next frame is due: the link gives it the rest of its grace, throws it
  // away, and the next reply is that frame's own, whether or not the sender
  // took what had arrived of the late one.
  void lateReplyIsThrownAwayBeforeTheNextFrame_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("lateFrame");
    QTest::addColumn<int>("lateLength");
    QTest::addColumn<bool>("takeWhatCame");
    QTest::newRow("session reply, taken") << QStringList{"--late", "V1:1300"} << V() << 1 << true;
    QTest::newRow("block reply, not taken")
        << QStringList{"--late", "R1:1300", "--chunk", "100:5"} << Frame('R', {0, 0, 0, 0xFF, 8}) << 260 << false;
  }
  void lateReplyIsThrownAwayBeforeTheNextFrame() {
    QFETCH(QStringList, options);
    QFETCH(QByteArray, lateFrame);
    QFETCH(int, lateLength);
    QFETCH(bool, takeWhatCame);
    Connect(options);
    TxFrame = lateFrame;
    SendFrame();
    ReplyLength = int16_t(lateLength);
    WaitReply();
    QVERIFY(TimedOut);
    if (takeWhatCame) ReadReply();

    QElapsedTimer clock;
    clock.start();
    Exchange(ClosingSFrame(), 1);
    QVERIFY(!TimedOut);
    QCOMPARE(RxText, QByteArray("K"));
    // The grace ended when the late reply was in, not a second later.
    QVERIFY2(clock.elapsed() < 700, qPrintable(QString("%1 ms").arg(clock.elapsed())));
    QCOMPARE(sim->Frames(), (QList<QByteArray>{lateFrame, ClosingSFrame()}));
  }

  void replyThatNeverComesHoldsTheNextFrameBackAtMostASecond() {
    Connect({"--silent-to", "V"});
    Exchange(V(), 1);
    QVERIFY(TimedOut);
    QElapsedTimer clock;
    clock.start();
    Exchange(ClosingSFrame(), 1);
    QCOMPARE(RxText, QByteArray("K"));
    QVERIFY2(clock.elapsed() >= 900 && clock.elapsed() < 1400, qPrintable(QString("%1 ms").arg(clock.elapsed())));
  }

  // Bytes beyond a reply answer no frame still to come. Some of them are in
  // the system's queue only, where Qt has not looked yet while nothing
  // processed events; they must not open the next reply either.
  void bytesWaitingBeforeAFrameAreThrownAway() {
    Connect({"--extra", "3", "--extra-to", "V", "--chunk", "1:100"});
    Exchange(V(), 1);
    // A test slowed by a loaded machine may take the first extra byte with
    // the reply; the ones behind it are what this drill is about.
    QVERIFY2(RxText.startsWith('K') && RxText.size() < 4, RxText.toHex().constData());
    QThread::msleep(500);
    Exchange(ClosingSFrame(), 1);
    QCOMPARE(RxText, QByteArray("K"));
  }

  // What the account makes of bytes around a reply: the rest of a timed-out
  // reply within its grace is quiet, anything else puts the link out of step
  // until the account is opened again.
  void strayBytesPutTheLinkOutOfStep_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("inStep");
    QTest::newRow("clean replies") << QStringList{} << true;
    QTest::newRow("reply 1.3 s late, within its grace") << QStringList{"--late", "V1:1300"} << true;
    QTest::newRow("reply answered twice") << QStringList{"--twice", "V1:30"} << false;
    QTest::newRow("stray byte between two replies") << QStringList{"--stray", "V1:30"} << false;
    QTest::newRow("bytes beyond the reply, after it was taken")
        << QStringList{"--extra", "3", "--extra-to", "V", "--chunk", "1:30"} << false;
  }
  void strayBytesPutTheLinkOutOfStep() {
    QFETCH(QStringList, options);
    QFETCH(bool, inStep);
    Connect(options);
    OpenLinkAccount();
    Exchange(V(), 1);
    QTest::qWait(100);
    Exchange(ClosingSFrame(), 1);
    const bool quiet = LinkStaysQuiet();
    QCOMPARE(LinkInStep() && quiet, inStep);
    OpenLinkAccount();
    QTest::qWait(100);
    Exchange(ClosingSFrame(), 1);
    QVERIFY(LinkInStep());
  }

  // While nothing is owed, input is taken out and thrown away as it comes: a
  // unit that never stops sending cannot fill the program's memory.
  void idlePortIsEmptiedAsInputComes() {
    Connect({"--noise", "V1:0:0"});
    Exchange(V(), 1);
    qint64 most = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 500) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      most = std::max(most, cm->bytesAvailable());
    }
    QVERIFY2(most <= 4096, qPrintable(QString::number(most)));
    QVERIFY(cm->isOpen());
  }

  void hangUpDuringAWaitEndsItAsATimeOut() {
    Connect({"--hangup-after", "0"});
    int lost = 0;
    SetLinkLostHandler([&lost] { ++lost; });
    Connected = true;
    QElapsedTimer clock;
    clock.start();
    const std::clock_t cpuBefore = std::clock();
    Exchange(V(), 1);
    QVERIFY(TimedOut);
    QVERIFY(RxText.isEmpty());
    // The line's failure ends the wait, not the second.
    QVERIFY2(clock.elapsed() < 500, qPrintable(QString("%1 ms").arg(clock.elapsed())));
    QVERIFY(!cm->isOpen());
    QVERIFY(!Connected);
    QCOMPARE(lost, 1);
    // A closed port is not waited on: the next exchange ends at once, and
    // nothing is sent.
    clock.restart();
    Exchange(V(), 1);
    QVERIFY(TimedOut);
    QVERIFY2(clock.elapsed() < 50, qPrintable(QString("%1 ms").arg(clock.elapsed())));
    QTest::qWait(200);
    QCOMPARE(lost, 1);
    const double cpuSeconds = double(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    QVERIFY2(cpuSeconds < 0.5, qPrintable(QString("%1 s of processor time").arg(cpuSeconds)));
    QVERIFY(sim->WaitForReplug());
    cm->setPortName(sim->LinkPath());
    QVERIFY2(cm->open(QIODevice::ReadWrite), qPrintable(cm->errorString()));
    Exchange(V(), 1);
    QCOMPARE(RxText, QByteArray("K"));
    QCOMPARE(sim->Frames().size(), 2);
  }

  // The port and the timer go before the link does: it must not reach them.
  void detachedLinkTouchesNoPort() {
    Connect({});
    DetachLink();
    cm.reset();
    totmr.reset();
    Exchange(V(), 1);
    QVERIFY(TimedOut);
    QVERIFY(RxText.isEmpty());
  }
};

QTEST_GUILESS_MAIN(TransportTest)
#include "tst_transport.moc"

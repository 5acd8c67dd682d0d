/*
 * Runs programmer detection against simulated units and checks both the returned value and the
 * state left behind: the Connected flag, whether the port is open, and whether the link is busy.
 * Before each test init attaches a new port and timer to the link, and cleanup takes them away
 * again. The tests reach detection by device path or by COM number, the latter through an
 * environment variable.
 */
#include <QSerialPort>
#include <QTimer>
#include <QtTest/QtTest>

#include "app/modFunc.h"
#include "link/Busy.h"
#include "link/Detection.h"
#include "link/Transport.h"
#include "tests/support/SimUnit.h"

using namespace modFunc;

// Detection as a value, without a window: what a front end gets back.
class DetectProgrammerTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QSerialPort> cm;
  std::unique_ptr<QTimer> totmr;

private slots:
  void init() {
    cm = std::make_unique<QSerialPort>();
    totmr = std::make_unique<QTimer>();
    AttachLink(cm.get(), totmr.get());
    ConfigurePort();
  }
  // The link lets go of the port and timer before they are destroyed. The environment variable and
  // Connected outlive a test object's members, so they are reset here to keep one test from
  // affecting the next.
  void cleanup() {
    DetachLink();
    cm.reset();
    totmr.reset();
    qunsetenv("QUORVEN_COM5");
    Connected = false;
  }

  void outcome_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("firmware");
    QTest::newRow("found") << QStringList{} << int(Detection::Found) << "QUORVEN V1.0";
    // The firmware text "QUORVEN V1.0" has 12 characters, so a reply of 11 is one byte short and
    // must not count as a programmer.
    QTest::newRow("too short") << QStringList{"--identify-len", "11"} << int(Detection::NotFound) << "";
    QTest::newRow("silent") << QStringList{"--silent"} << int(Detection::NotFound) << "";
  }
  void outcome() {
    QFETCH(QStringList, options);
    QFETCH(int, result);
    QFETCH(QString, firmware);
    SimUnit sim(options);
    QVERIFY2(sim.IsRunning(), qPrintable(sim.Errors()));
    bool busyWhileWaiting = false;
    QTimer probe;
    // This timer can fire only if detection processes events while it waits, so a true flag shows
    // both that the event loop ran and that the link was busy meanwhile.
    connect(&probe, &QTimer::timeout, [&] { busyWhileWaiting |= LinkBusy(); });
    probe.start(10);
    // Starts as the opposite of the expected outcome, so the later check passes only if detection
    // really sets the flag.
    Connected = result != Detection::Found;

    const Detection found = DetectProgrammerOn(sim.LinkPath());
    QCOMPARE(int(found.result), result);
    QCOMPARE(found.firmware, firmware);
    QCOMPARE(found.device, sim.LinkPath());
    QVERIFY(found.reason.isEmpty());
    QCOMPARE(Connected, result == Detection::Found);
    QCOMPARE(cm->isOpen(), result == Detection::Found);
    QVERIFY(busyWhileWaiting);
    QVERIFY(!LinkBusy());
    // One identify frame in every row: a short or absent reply must not lead to a second attempt.
    QCOMPARE(sim.LogLines(), QStringList{"00 00 00 01 49"});
  }

  // The COM number goes through the same device rule as everywhere else.
  void byComNumber() {
    SimUnit sim;
    qputenv("QUORVEN_COM5", sim.LinkPath().toLocal8Bit());
    const Detection found = DetectProgrammer(5);
    QCOMPARE(found.result, Detection::Found);
    QCOMPARE(found.device, sim.LinkPath());
  }

  void cannotOpen() {
    Connected = true;
    const Detection missing = DetectProgrammerOn("/nonexistent/ttyQUORVEN");
    QCOMPARE(missing.result, Detection::CannotOpen);
    // The prefix with its colon and space is 25 characters long, so a size above 26 demands at
    // least two characters of actual reason after it.
    QVERIFY2(missing.reason.startsWith("/nonexistent/ttyQUORVEN: ") && missing.reason.size() > 26,
             qPrintable(missing.reason));
    QVERIFY(!Connected);
  }

  // A found unit whose port is open is released before the next detection.
  void portStillOpenIsReleasedFirst() {
    SimUnit first, second;
    QCOMPARE(DetectProgrammerOn(first.LinkPath()).result, Detection::Found);
    QCOMPARE(DetectProgrammerOn(second.LinkPath()).result, Detection::Found);
    QCOMPARE(cm->portName(), second.LinkPath());
    // COM 16 is expected to resolve to no device. Even then the port left open on the second unit
    // must be closed.
    const Detection none = DetectProgrammer(16);
    QCOMPARE(none.result, Detection::CannotOpen);
    QVERIFY(none.device.isEmpty());
    QVERIFY(!cm->isOpen());
  }
};

QTEST_GUILESS_MAIN(DetectProgrammerTest)
#include "tst_detect_programmer.moc"

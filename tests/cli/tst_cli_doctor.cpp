#include <QtTest/QtTest>

#include "cli/DoctorChecks.h"
#include "cli/DoctorFacts.h"

namespace {

SerialPortFacts Port(const QString& device) {
  SerialPortFacts port;
  port.device = device;
  port.group = "dialout";
  return port;
}

DoctorFacts Healthy() {
  DoctorFacts facts;
  facts.user = "ann";
  facts.userGroups = {"ann", "dialout"};
  facts.ports = {Port("/dev/ttyUSB0"), Port("/dev/ttyACM0")};
  facts.ports[1].modemClass = true;
  facts.folder = "/home/ann/chips";
  return facts;
}

// The findings' texts joined, for one readable comparison.
QStringList Problems(const QList<DoctorFinding>& findings) {
  QStringList texts;
  for (const DoctorFinding& f : findings) texts << f.problem + " | " + f.fix;
  return texts;
}

bool WriteText(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

}  // namespace

Q_DECLARE_METATYPE(DoctorFacts)

// quorven-cli doctor: each check on made-up facts, and the facts read from a
// made-up sysfs, /proc, lock folder and udev rules.
class CliDoctorTest : public QObject {
  Q_OBJECT

private slots:
  void checks_data() {
    QTest::addColumn<DoctorFacts>("facts");
    QTest::addColumn<QStringList>("expected");  // a piece of each finding, in order
    DoctorFacts f = Healthy();
    QTest::newRow("nothing wrong") << f << QStringList{};

    f = Healthy();
    f.userGroups = {"ann"};
    f.ports[0].accessible = false;
    QTest::newRow("not in dialout") << f << QStringList{"/dev/ttyUSB0: ann may not open it; it belongs to the group "
                                                       "dialout, which ann is not in. | sudo usermod -aG dialout ann"};
    f = Healthy();
    f.ports[0].accessible = false;
    QTest::newRow("in the group, still no access") << f << QStringList{"/dev/ttyUSB0: ann may not open it for reading"};
    f = Healthy();
    f.ports[1].lockPid = 4711;
    QTest::newRow("locked by another process") << f << QStringList{"/dev/ttyACM0: in use; process 4711 holds its lock. | End that program (kill 4711)"};

    f = Healthy();
    f.modemManagerRunning = true;
    QTest::newRow("ModemManager without the rule") << f << QStringList{"ModemManager is running and probes /dev/ttyACM0"};
    f.modemManagerRule = true;
    QTest::newRow("ModemManager with the rule") << f << QStringList{};
    f = Healthy();
    f.modemManagerRunning = true;
    f.ports.removeLast();
    QTest::newRow("ModemManager, no modem-class port") << f << QStringList{};

    f = Healthy();
    f.ports[0].latencyTimerMs = 16;
    f.ports[0].latencyTimerPath = "/sys/bus/usb-serial/devices/ttyUSB0/latency_timer";
    QTest::newRow("latency timer 16 ms, no rule")
        << f << QStringList{"up to 16 ms (latency_timer), which slows every exchange. | echo 1 | sudo tee "
                            "/sys/bus/usb-serial/devices/ttyUSB0/latency_timer; to keep it, install the udev rule"};
    f.latencyRule = true;
    QTest::newRow("latency timer 16 ms, with the rule") << f << QStringList{"ttyUSB0/latency_timer."};
    f.ports[0].latencyTimerMs = 1;
    QTest::newRow("latency timer 1 ms") << f << QStringList{};

    f = Healthy();
    f.folderReadable = false;
    f.unreadableFiles = {"/home/ann/chips/quorven.cfg"};
    QTest::newRow("folder unreadable") << f << QStringList{"/home/ann/chips: the folder cannot be read."};
    f.folderReadable = true;
    QTest::newRow("a file unreadable") << f << QStringList{"/home/ann/chips/quorven.cfg: cannot be read."};

    f = Healthy();
    f.userGroups = {"ann"};
    f.ports[0].accessible = false;
    f.ports[0].latencyTimerMs = 16;
    f.modemManagerRunning = true;
    QTest::newRow("several, in order") << f << QStringList{"belongs to the group dialout", "ModemManager", "16 ms"};
  }
  void checks() {
    QFETCH(DoctorFacts, facts);
    QFETCH(QStringList, expected);
    const QStringList found = Problems(DoctorFindings(facts));
    QCOMPARE(found.size(), expected.size());
    for (int i = 0; i < found.size(); ++i) QVERIFY2(found[i].contains(expected[i]), qPrintable(found[i]));
  }

  void factsFromTheSystemTree() {
    QTemporaryDir root;
    DoctorPlaces places;
    places.sys = root.filePath("sys");
    places.proc = root.filePath("proc");
    places.lockDirs = {root.filePath("lock")};
    places.ruleDirs = {root.filePath("rules")};
    QVERIFY(WriteText(places.sys + "/bus/usb-serial/devices/ttyUSB0/latency_timer", "16\n"));
    QVERIFY(WriteText(places.proc + "/321/comm", "ModemManager\n"));
    QVERIFY(WriteText(places.proc + "/4711/comm", "minicom\n"));
    QVERIFY(WriteText(places.lockDirs[0] + "/LCK..ttyUSB0", "      4711\n"));
    QVERIFY(WriteText(places.lockDirs[0] + "/LCK..ttyACM0", "999999\n"));  // nobody of that number runs
    QVERIFY(WriteText(places.ruleDirs[0] + "/60-unit.rules", "ATTRS{idVendor}==\"0403\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"\n"));
    QVERIFY(WriteText(root.filePath("folder/quorven.cfg"), "1\r\n"));

    const DoctorFacts facts =
        GatherDoctorFacts(root.filePath("folder"), {root.filePath("ttyUSB0"), root.filePath("ttyACM0")}, places);
    QCOMPARE(facts.ports.size(), 2);
    QCOMPARE(facts.ports[0].latencyTimerMs, 16);
    QCOMPARE(facts.ports[0].latencyTimerPath, places.sys + "/bus/usb-serial/devices/ttyUSB0/latency_timer");
    QCOMPARE(facts.ports[0].lockPid, 4711);
    QVERIFY(!facts.ports[0].modemClass);
    QCOMPARE(facts.ports[1].latencyTimerMs, -1);
    QCOMPARE(facts.ports[1].lockPid, 0);
    QVERIFY(facts.ports[1].modemClass);
    // Device nodes that do not exist cannot be opened.
    QVERIFY(!facts.ports[0].accessible);
    QVERIFY(facts.modemManagerRunning);
    QVERIFY(facts.modemManagerRule);
    QVERIFY(!facts.latencyRule);
    QVERIFY(facts.folderReadable);
    QVERIFY(facts.unreadableFiles.isEmpty());
    QVERIFY(!facts.user.isEmpty());
  }
};


QTEST_GUILESS_MAIN(CliDoctorTest)
#include "tst_cli_doctor.moc"

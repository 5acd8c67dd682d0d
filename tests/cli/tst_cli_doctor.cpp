/*
 * Checks the doctor's advice and the gathering of facts apart from each other, so that neither
 * depends on the machine the test runs on. The first two tests start from made-up facts, change
 * what a row is about and compare the findings. The last one builds a small system tree in a
 * temporary folder and has the facts read from there. No unit and no real serial port is needed.
 */
#include <QtTest/QtTest>

#include "app/DoctorFacts.h"
#include "cli/DoctorChecks.h"

namespace {

// Sets just the name and the group; whatever a test does not set keeps the default of
// SerialPortFacts.
SerialPortFacts Port(const QString& device) {
  SerialPortFacts port;
  port.device = device;
  port.group = "dialout";
  return port;
}

// Facts that lead to no finding, as the first row of checks proves. Port 0 is the USB serial one
// and port 1 the modem-class one; the rows pick the port by these positions.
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
  // An expected piece can reach across the bar and so pin down a problem together with its fix.
  for (const DoctorFinding& f : findings) texts << f.problem + " | " + f.fix;
  return texts;
}

// Makes the missing folders too. The file is closed on return, so its text can be read right after
// the call.
bool WriteText(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

}  // namespace

// Lets DoctorFacts travel through addColumn and QFETCH. The macro specializes a Qt template, so it
// has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(DoctorFacts)

// quorven-cli doctor: each check on made-up facts, and the facts read from a
// made-up sysfs, /proc, lock folder and udev rules.
class CliDoctorTest : public QObject {
  Q_OBJECT

private slots:
  void checks_data() {
    QTest::addColumn<DoctorFacts>("facts");
    QTest::addColumn<QStringList>("expected");  // a piece of each finding, in order
    // Each row stores a copy of f, so changing f afterwards does not touch the rows before. A row
    // that does not start again from Healthy() builds on the one above it.
    DoctorFacts f = Healthy();
    QTest::newRow("nothing wrong") << f << QStringList{};

    f = Healthy();
    f.userGroups = {"ann"};
    f.ports[0].accessible = false;
    QTest::newRow("not in dialout") << f << QStringList{"/dev/ttyUSB0: ann may not open it; it belongs to the group "
                                                       "dialout, which ann is not in. | sudo usermod -aG dialout ann"};
    // The user is in dialout here, so the advice to join the group would be pointless and another
    // text is expected.
    f = Healthy();
    f.ports[0].accessible = false;
    QTest::newRow("in the group, still no access") << f << QStringList{"/dev/ttyUSB0: ann may not open it for reading"};
    f = Healthy();
    f.ports[1].lockPid = 4711;
    QTest::newRow("locked by another process") << f << QStringList{"/dev/ttyACM0: in use; process 4711 holds its lock. | End that program (kill 4711)"};

    f = Healthy();
    f.modemManagerRunning = true;
    QTest::newRow("ModemManager without the rule") << f << QStringList{"ModemManager is running and probes /dev/ttyACM0"};
    // The port and the running ModemManager stay as they were; the rule alone makes the finding go
    // away.
    f.modemManagerRule = true;
    QTest::newRow("ModemManager with the rule") << f << QStringList{};
    f = Healthy();
    f.modemManagerRunning = true;
    // Takes away /dev/ttyACM0, the only modem-class port, so a running ModemManager is no longer
    // worth a finding.
    f.ports.removeLast();
    QTest::newRow("ModemManager, no modem-class port") << f << QStringList{};

    f = Healthy();
    f.ports[0].latencyTimerMs = 16;
    f.ports[0].latencyTimerPath = "/sys/bus/usb-serial/devices/ttyUSB0/latency_timer";
    QTest::newRow("latency timer 16 ms, no rule")
        << f << QStringList{"up to 16 ms (latency_timer), which slows every exchange. | echo 1 | sudo tee "
                            "/sys/bus/usb-serial/devices/ttyUSB0/latency_timer; to keep it, install the udev rule"};
    // The full stop right after the path is the point: with the rule in place the text ends there,
    // without the advice to install it.
    f.latencyRule = true;
    QTest::newRow("latency timer 16 ms, with the rule") << f << QStringList{"ttyUSB0/latency_timer."};
    f.ports[0].latencyTimerMs = 1;
    QTest::newRow("latency timer 1 ms") << f << QStringList{};

    f = Healthy();
    f.folderReadable = false;
    // Both faults are set, yet one finding is expected: an unreadable folder hides its files. The
    // next row makes the folder readable, and the file is named.
    f.unreadableFiles = {"/home/ann/chips/quorven.cfg"};
    QTest::newRow("folder unreadable") << f << QStringList{"/home/ann/chips: the folder cannot be read."};
    f.folderReadable = true;
    QTest::newRow("a file unreadable") << f << QStringList{"/home/ann/chips/quorven.cfg: cannot be read."};

    // Pins the order of the findings: access to the port first, then ModemManager, then the
    // latency timer.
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
    // The sizes are compared first, since the loop uses the same index for both lists.
    QCOMPARE(found.size(), expected.size());
    for (int i = 0; i < found.size(); ++i) QVERIFY2(found[i].contains(expected[i]), qPrintable(found[i]));
  }

  // A port the user may not open: join its group only when that group may
  // read and write it and is not root; else what the port needs instead.
  void noAccess_data() {
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("userGroups");
    QTest::addColumn<QString>("finding");
    const QString node = "/dev/ttyUSB0: tryer may not open it";
    // The texts are put together from parts: needs when the group's rights do not help, and join
    // after it when the user is not in dialout yet.
    const QString needs = " | The port needs the group dialout with read and write for it (mode 0660), which the udev "
                          "rule in /usr/share/doc/quorven/examples/60-quorven.rules gives: install it and plug the "
                          "unit in again";
    const QString join = "; then sudo usermod -aG dialout tryer, and log out and in again.";
    const QStringList alone{"tryer"}, inDialout{"tryer", "dialout"};
    QTest::newRow("root:root 0600")
        << "root" << "root" << 0600 << alone
        << node + " for reading and writing; it belongs to root:root with mode 0600." + needs + join;
    // The group has read and write here, yet joining root is not offered; the port is to be given
    // to dialout instead.
    QTest::newRow("root:root 0660, never the root group")
        << "root" << "root" << 0660 << alone
        << node + " for reading and writing; it belongs to root:root with mode 0660." + needs + join;
    // The user is already in dialout, so the advice stops after the rule and leaves out usermod.
    QTest::newRow("dialout without group rights, in dialout")
        << "root" << "dialout" << 0600 << inDialout
        << node + " for reading and writing; it belongs to root:dialout with mode 0600." + needs + ".";
    // Mode 0640 lets the group read but not write, so joining it alone would not be enough.
    QTest::newRow("dialout read only")
        << "root" << "dialout" << 0640 << alone
        << node + " for reading and writing; it belongs to root:dialout with mode 0640." + needs + join;
    QTest::newRow("dialout 0660, not in it")
        << "root" << "dialout" << 0660 << alone
        << node + "; it belongs to the group dialout, which tryer is not in. | sudo usermod -aG dialout tryer, then "
                  "log out and in again.";
    // The group's name comes from the device node; the advice is not tied to dialout.
    QTest::newRow("another group with rights")
        << "root" << "uucp" << 0660 << alone
        << node + "; it belongs to the group uucp, which tryer is not in. | sudo usermod -aG uucp tryer, then log "
                  "out and in again.";
    // Group and mode would allow access and the user is a member, so neither joining nor another
    // mode can be the advice.
    QTest::newRow("dialout 0660, in it")
        << "root" << "dialout" << 0660 << inDialout
        << node + " for reading and writing; it belongs to root:dialout with mode 0660. | Give tryer read and write "
                  "access to the device (see /usr/share/doc/quorven/examples/60-quorven.rules).";
    // Mode -1 means unknown. The part about owner and mode is then left out instead of showing
    // made-up values.
    QTest::newRow("nothing known of the node")
        << "" << "" << -1 << alone << node + " for reading and writing." + needs + join;
  }
  void noAccess() {
    QFETCH(QString, owner);
    QFETCH(QString, group);
    QFETCH(int, mode);
    QFETCH(QStringList, userGroups);
    QFETCH(QString, finding);
    DoctorFacts facts;
    facts.user = "tryer";
    facts.userGroups = userGroups;
    SerialPortFacts port = Port("/dev/ttyUSB0");
    port.accessible = false;
    port.owner = owner;
    port.group = group;
    port.mode = mode;
    facts.ports = {port};
    // Compares the whole text and not just a piece, so each change of wording in PortFindings has
    // to be made in the table too.
    QCOMPARE(Problems(PortFindings(facts)), QStringList{finding});
  }

  // Each place GatherDoctorFacts looks at is redirected into a temporary folder. Three ports are
  // asked for: two exist only by name in the tree, and ttyS7 is a plain file with known rights.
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
    // The process number is padded with spaces and ends in a line feed, so reading it has to cope
    // with both.
    QVERIFY(WriteText(places.lockDirs[0] + "/LCK..ttyUSB0", "      4711\n"));
    QVERIFY(WriteText(places.lockDirs[0] + "/LCK..ttyACM0", "999999\n"));  // nobody of that number runs
    QVERIFY(WriteText(places.ruleDirs[0] + "/60-unit.rules", "ATTRS{idVendor}==\"0403\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"\n"));
    QVERIFY(WriteText(root.filePath("folder/quorven.cfg"), "1\r\n"));
    QVERIFY(WriteText(root.filePath("ttyS7"), ""));
    // Owner read and write plus group read is 0400 + 0200 + 0040, the 0640 expected below.
    QVERIFY(QFile::setPermissions(root.filePath("ttyS7"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));

    const DoctorFacts facts = GatherDoctorFacts(
        root.filePath("folder"), {root.filePath("ttyUSB0"), root.filePath("ttyACM0"), root.filePath("ttyS7")}, places);
    QCOMPARE(facts.ports.size(), 3);
    QCOMPARE(facts.ports[0].latencyTimerMs, 16);
    QCOMPARE(facts.ports[0].latencyTimerPath, places.sys + "/bus/usb-serial/devices/ttyUSB0/latency_timer");
    QCOMPARE(facts.ports[0].lockPid, 4711);
    QVERIFY(!facts.ports[0].modemClass);
    // No latency_timer was written for ttyACM0, and -1 tells that there is none, as opposed to a
    // timer of some value.
    QCOMPARE(facts.ports[1].latencyTimerMs, -1);
    // The lock file is there, but the tree has no process 999999, so the lock counts as left
    // behind and 0 is told.
    QCOMPARE(facts.ports[1].lockPid, 0);
    // Nothing in the tree but its name marks this port as modem-class.
    QVERIFY(facts.ports[1].modemClass);
    // Device nodes that do not exist cannot be opened, and nothing is known of their owners.
    QVERIFY(!facts.ports[0].accessible);
    QCOMPARE(facts.ports[0].mode, -1);
    QVERIFY(facts.ports[0].owner.isEmpty());
    QVERIFY(facts.ports[2].accessible);
    QCOMPARE(facts.ports[2].mode, 0640);
    QCOMPARE(facts.ports[2].owner, facts.user);
    // Which group a new file gets depends on the machine, so only its presence is checked.
    QVERIFY(!facts.ports[2].group.isEmpty());
    QVERIFY(facts.modemManagerRunning);
    QVERIFY(facts.modemManagerRule);
    // The one rule file speaks of ModemManager alone and must not be taken for a latency rule as
    // well.
    QVERIFY(!facts.latencyRule);
    QVERIFY(facts.folderReadable);
    QVERIFY(facts.unreadableFiles.isEmpty());
    QVERIFY(!facts.user.isEmpty());
  }
};


QTEST_GUILESS_MAIN(CliDoctorTest)
#include "tst_cli_doctor.moc"

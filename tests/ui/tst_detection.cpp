/*
 * Drives the main window's ConnectProgrammer against a simulated serial unit and checks the
 * message box, the status panels, the port state and the frames the unit logged. The tests reach
 * the simulator by setting QUORVEN_COM3 to its link path before connecting, which matches the
 * ComPort of 3 that init selects. The device table, ComPort and Connected are globals shared with
 * the window, so init sets the device and port number anew for each test.
 */
#include <QSerialPort>
#include <QtTest/QtTest>

#include "app/modFunc.h"
#include "link/PortLock.h"
#include "link/Transport.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/SimUnit.h"
#include "ui/mdiMain.h"

using namespace modFunc;

// Finding the programmer: the identify exchange, its three outcomes, the
// messages and the status panels.
class DetectionTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ModalAnswerer> answerer;
  using Message = ModalAnswerer::Message;

  // Clears the whole table and fills only entry 1, so entry 0 stays blank for the test that
  // selects it.
  static void SelectDevice(const char* name, int size) {
    Devices = {};
    Devices[1].Name = name;
    Devices[1].Size = size;
    DeviceCount = 1;
    SelectedDevice = 1;
  }
  // With any count but one, the title carries the count, as in "<2 messages>", so the caller's
  // comparison fails and shows how many came.
  Message OnlyMessage() {
    const auto messages = answerer->TakeMessages();
    return messages.size() == 1 ? messages[0] : Message{"<" + QString::number(messages.size()) + " messages>", {}, {}};
  }

private slots:
  void init() {
    answerer = std::make_unique<ModalAnswerer>();
    SelectDevice("AT89C52", 0x8000);
    ComPort = 3;
  }
  void cleanup() {
    QUORVEN_ASSERT_NO_MODAL_LEFT(*answerer);
    // The variable belongs to the process and would otherwise point the next test at a simulator
    // that is gone.
    qunsetenv("QUORVEN_COM3");
  }

  // "QUORVEN V1.0" is exactly 12 characters, so one byte fewer or more must fail. Stale bytes must
  // not count towards that length.
  void identifyReplyLength_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("found");
    QTest::newRow("12 bytes") << QStringList{} << true;
    QTest::newRow("11 bytes") << QStringList{"--identify-len", "11"} << false;
    QTest::newRow("13 bytes") << QStringList{"--identify-len", "13"} << false;
    QTest::newRow("no answer") << QStringList{"--silent"} << false;
    QTest::newRow("answer after the fixed wait") << QStringList{"--delay-ms", "300"} << false;
    QTest::newRow("stale bytes before the identify") << QStringList{"--stale", "5"} << true;
  }
  void identifyReplyLength() {
    QFETCH(QStringList, options);
    QFETCH(bool, found);
    // Declared before the window, so the window is destroyed first, while the unit still exists.
    SimUnit sim(options);
    QVERIFY2(sim.IsRunning(), qPrintable(sim.Errors()));
    qputenv("QUORVEN_COM3", sim.LinkPath().toLocal8Bit());
    mdiMain w;
    w.ConnectProgrammer();
    if (found)
      QCOMPARE(OnlyMessage(), (Message{"Device Found!", "Firmware: QUORVEN V1.0", QMessageBox::Information}));
    else
      QCOMPARE(OnlyMessage(), (Message{"Communication Error", "Cannot find device at COM 3 !", QMessageBox::Critical}));
    QCOMPARE(Connected, found);
    QCOMPARE(w.Port()->isOpen(), found);
    QCOMPARE(w.PanelText(1), QString("COM3"));
    QCOMPARE(w.PanelText(2), QString("Device: AT89C52"));
    QCOMPARE(w.PanelText(3), QString("Size: 8000H"));
    // value(0) gives an empty array when no frame arrived, so the comparison fails instead of
    // indexing out of range.
    QCOMPARE(sim.Frames().value(0).toHex(' '), QByteArray("00 00 00 01 49"));
    if (found) QCOMPARE(RxText, QByteArray("QUORVEN V1.0"));
  }

  void portThatCannotBeOpened() {
    qputenv("QUORVEN_COM3", "/nonexistent/ttyQUORVEN");
    mdiMain w;
    // A marker text, to show that a failed open changes panel 1 but leaves the device panel as it
    // was.
    w.SetPanel(2, "Device: before");
    w.ConnectProgrammer();
    const Message m = OnlyMessage();
    QCOMPARE(m.title, QString("Communication Port Error"));
    QCOMPARE(m.icon, QMessageBox::Critical);
    // The prefix is 31 characters long, so a size above 32 demands at least two characters of
    // reason after it, whatever the system's wording.
    QVERIFY2(m.text.startsWith("COM3, /nonexistent/ttyQUORVEN: ") && m.text.size() > 32, qPrintable(m.text));
    QCOMPARE(w.PanelText(1), QString("FAIL"));
    QCOMPARE(w.PanelText(2), QString("Device: before"));
    QVERIFY(!Connected);
  }

  void noDeviceBehindTheNumber() {
    ComPort = 16;
    mdiMain w;
    w.ConnectProgrammer();
    const Message m = OnlyMessage();
    QCOMPARE(m.title, QString("Communication Port Error"));
    QVERIFY2(m.text.startsWith("COM16, ") && m.text.contains("QUORVEN_COM16"), qPrintable(m.text));
  }

  void panelsForEmptyAndLargestDevice() {
    SimUnit sim;
    qputenv("QUORVEN_COM3", sim.LinkPath().toLocal8Bit());
    mdiMain w;
    SelectedDevice = 0;
    w.ConnectProgrammer();
    answerer->TakeMessages();
    QCOMPARE(w.PanelText(2), QString("Device: "));
    QCOMPARE(w.PanelText(3), QString("Size: 0H"));
    // 65536 is 10000H, one digit more than a 16-bit value can show.
    SelectDevice("24C512", 65536);
    w.ConnectProgrammer();
    answerer->TakeMessages();
    QCOMPARE(w.PanelText(3), QString("Size: 10000H"));
  }

  // Detection again while the port is open (after Settings): the port is
  // closed and opened afresh, so the unit sees a second clean identify.
  void detectingAgainReopensThePort() {
    SimUnit sim;
    qputenv("QUORVEN_COM3", sim.LinkPath().toLocal8Bit());
    mdiMain w;
    w.ConnectProgrammer();
    w.ConnectProgrammer();
    const auto messages = answerer->TakeMessages();
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages[1].title, QString("Device Found!"));
    // The exact list also proves that nothing but the two identify frames was sent, even when the
    // port was closed in between.
    QCOMPARE(sim.LogLines(), (QStringList{"00 00 00 01 49", "00 00 00 01 49"}));
  }

  // The cable pulled under an exchange: the wait ends, the port is released,
  // and detection finds the unit again once it is back.
  void unitFoundAgainAfterHangUp() {
    SimUnit sim({"--hangup-after", "1"});
    qputenv("QUORVEN_COM3", sim.LinkPath().toLocal8Bit());
    mdiMain w;
    w.ConnectProgrammer();
    QCOMPARE(OnlyMessage().title, QString("Device Found!"));
    Exchange(ClosingSFrameForTest(), 1);
    QVERIFY(TimedOut);
    // Connecting before the link is back would fail for want of a port.
    QVERIFY(sim.WaitForReplug());
    w.ConnectProgrammer();
    QCOMPARE(OnlyMessage().title, QString("Device Found!"));
    QVERIFY(Connected);
  }

  // A device that another program holds, reached here by another name: the
  // box says so, not that the user lacks the right to the port.
  void deviceHeldUnderAnotherName() {
    SimUnit sim;
    QSerialPort holder;
    // The holder opens the device path while the window goes through the link path, so comparing
    // names would not reveal the conflict.
    holder.setPortName(sim.DevicePath());
    QVERIFY2(holder.open(QIODevice::ReadWrite), qPrintable(holder.errorString()));
    QVERIFY(LockOpenedPort(holder));
    qputenv("QUORVEN_COM3", sim.LinkPath().toLocal8Bit());
    mdiMain w;
    w.ConnectProgrammer();
    // The holder lives in this test's own process, so its pid is the one expected in the message.
    const QString pid = QString::number(QCoreApplication::applicationPid());
    QCOMPARE(OnlyMessage(), (Message{"Communication Port Error",
                                     "COM3, " + sim.LinkPath() + " is in use by another program (pid " + pid + ")",
                                     QMessageBox::Critical}));
    QCOMPARE(w.PanelText(1), QString("FAIL"));
    QVERIFY(!Connected);
    QVERIFY(!w.Port()->isOpen());
    // The refusal must come before any byte reaches the unit that the other program is using.
    QCOMPARE(sim.LogLines(), QStringList{});

    holder.close();
    w.ConnectProgrammer();
    QCOMPARE(OnlyMessage().title, QString("Device Found!"));
  }

private:
  // Six bytes; as in the identify frame, the fourth equals the number of bytes after it, here 2.
  static QByteArray ClosingSFrameForTest() { return QByteArray::fromHex("000000025300"); }
};

QTEST_MAIN(DetectionTest)
#include "tst_detection.moc"

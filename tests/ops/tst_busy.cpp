/*
 * Tries to close the main window or choose a menu item while the programmer link is in use, and
 * checks that the attempt is refused with the busy message and changes nothing. The calls under
 * test block, so a repeating timer acts from inside them: it waits for the wanted moment, acts
 * once and records what it sees. The checks follow when the call has returned. Both tests then
 * repeat an action on the idle link, to show that the refusal does not outlast the exchange.
 */
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSerialPort>
#include <QStatusBar>
#include <QtTest/QtTest>

#include "app/modFunc.h"
#include "buffer/Buffer.h"
#include "link/Busy.h"
#include "tests/ops/FunctionRig.h"
#include "tests/support/ScratchAppFolder.h"
#include "tests/support/SimUnit.h"
#include "ui/frmBuffer.h"
#include "ui/frmSettings.h"

using namespace modFunc;

namespace {

// The main window's menu item "menu/item", by their captions.
QAction* MenuItem(mdiMain& main, const QString& path) {
  // Captions are compared whole, mnemonic ampersands included: "&File/E&xit" is looked up as
  // "&File" and then "E&xit".
  const QStringList names = path.split('/');
  for (QAction* menu : main.menuBar()->actions())
    if (menu->text() == names[0])
      for (QAction* item : menu->menu()->actions())
        if (item->text() == names[1]) return item;
  return nullptr;
}

}  // namespace

// While an exchange with the programmer is in progress the main window
// neither closes (which would save the settings and release the port under
// it) nor starts a command; it says why in its status bar.
class BusyTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ScratchAppFolder> folder;

private slots:
  // Qt Test calls init and cleanup around every data row. The allowed close at the end of one row
  // writes quorven.cfg, which the next row needs to be absent, so the folder is made anew.
  void init() { folder = std::make_unique<ScratchAppFolder>(); }
  void cleanup() { folder.reset(); }

  void closeDuringARunIsRefused_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("when");  // the message line shown when the close is tried, or "hidden"
    QTest::addColumn<QString>("way");
    QTest::newRow("Auto, close box during the Erase after a Read")
        << RowOf(Operation::Auto) << "1:Erasing ..." << "close box";
    QTest::newRow("Auto, File > Exit during the Erase after a Read")
        << RowOf(Operation::Auto) << "1:Erasing ..." << "&File/E&xit";
    QTest::newRow("Read, close box once the window has closed itself")
        << RowOf(Operation::Read) << "hidden" << "close box";
  }
  void closeDuringARunIsRefused() {
    QFETCH(int, index);
    QFETCH(QString, when);
    QFETCH(QString, way);
    AutoCount = 2;
    AutoSteps[1] = 0;
    AutoSteps[2] = 1;
    FunctionRig rig({"27C08", "", "", 1, 1024, 0, 0, 0}, {}, ChipPattern(1024));
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    rig.main->show();
    const QString settings = AppFile("quorven.cfg");

    // These start at values that fail the checks below, so a probe that never gets its moment
    // cannot let the test pass.
    bool tried = false, stayedOpen = false, portKept = false, saved = true;
    QString said;
    QTimer probe;
    connect(&probe, &QTimer::timeout, [&] {
      RecordingFunction& window = *rig.window;
      const bool now = when == "hidden" ? !window.isVisible() : window.MsgsShown.contains(when);
      // MsgsShown keeps old messages and a window is also hidden before it is first shown, so
      // neither sign proves that a run is in progress; Running() does. The tried flag keeps later
      // ticks from closing again.
      if (tried || !window.Running() || !now) return;
      tried = true;
      if (way == "close box")
        rig.main->close();
      else
        MenuItem(*rig.main, way)->trigger();
      // The state is taken at once, inside the run. Afterwards it could no longer be told whether
      // the port had been closed under the exchange.
      stayedOpen = rig.main->isVisible();
      portKept = rig.main->Port()->isOpen();
      saved = QFile::exists(settings);
      said = rig.main->statusBar()->currentMessage();
    });
    probe.start(5);
    rig.Run(index);
    probe.stop();

    QVERIFY2(tried, "the close was tried during the run");
    QVERIFY(stayedOpen && portKept && !saved);
    QCOMPARE(said, QString(mdiMain::BusyMessage));
    QVERIFY(!QFile::exists(settings));
    const QList<QByteArray> frames = rig.Frames();
    // The refused close must not cut the exchange short: the session's two closing frames still
    // come last.
    QCOMPARE(frames.mid(frames.size() - 2), EndSessionFrames());
    QVERIFY2(!rig.window->Lines().join(' ').contains("Fault"), qPrintable(rig.window->Lines().join('\n')));
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);

    // Once the run has ended the same close goes through.
    rig.main->close();
    QVERIFY(!rig.main->isVisible());
    QVERIFY(QFile::exists(settings));
  }

  // Options > Settings runs detection with its 100 ms wait; no command may
  // start inside it, Device > Function least of all.
  void menusDoNothingDuringDetection_data() {
    QTest::addColumn<QString>("item");
    for (const char* item : {"&Device/Function", "&Options/Settings", "&File/&Load", "&File/&Save", "&File/E&xit",
                             "&Buffer/&Edit", "&Buffer/&Clear", "&Buffer/Fill", "&Device/Select", "&Options/Edit Auto",
                             "&Help/Contents"})
      QTest::newRow(item) << QString(item);
  }
  void menusDoNothingDuringDetection() {
    QFETCH(QString, item);
    SimUnit sim;
    QVERIFY2(sim.IsRunning(), qPrintable(sim.Errors()));
    ComPort = 1;
    qputenv("QUORVEN_COM1", sim.LinkPath().toLocal8Bit());
    ModalAnswerer answerer;
    mdiMain main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    // This byte and the open editor are markers: a Clear, Fill or Load that got through would
    // change the byte, and an Edit could replace the editor.
    Buffer[0] = 0x12;
    main.ShowBufferEditor();
    const frmBuffer* editor = main.BufferEditor();
    QAction* action = MenuItem(main, item);
    QVERIFY(action);

    bool tried = false;
    QString said;
    QTimer probe;
    connect(&probe, &QTimer::timeout, [&] {
      // LinkBusy() holds during the detection's exchange only, so the item is chosen inside it and
      // not while the settings dialog waits for its OK.
      if (tried || !LinkBusy()) return;
      tried = true;
      action->trigger();
      said = main.statusBar()->currentMessage();
    });
    probe.start(2);
    // Set up beforehand, since the dialog is answered from inside the call that opens it.
    answerer.WhenModal([](QWidget* modal) {
      if (auto* settings = qobject_cast<frmSettings*>(modal)) settings->cmdOk->click();
    });
    main.OptionsSettings_Click();
    probe.stop();
    qunsetenv("QUORVEN_COM1");

    QVERIFY2(tried, "the item was chosen during detection");
    QCOMPARE(said, QString(mdiMain::BusyMessage));
    const auto messages = answerer.TakeMessages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].title, QString("Device Found!"));
    QVERIFY(Connected);
    // The one frame is the identify, a length of 1 and then 0x49, 'I'. Anything more would mean
    // that the chosen item had reached the programmer.
    QCOMPARE(sim.Frames(), QList<QByteArray>{QByteArray::fromHex("0000000149")});
    QVERIFY(main.isVisible());
    QVERIFY(!QFile::exists(AppFile("quorven.cfg")));
    QCOMPARE(Buffer[0], uint8_t(0x12));
    QCOMPARE(main.BufferEditor(), editor);
    QUORVEN_ASSERT_NO_MODAL_LEFT(answerer);

    // The refusal ends with the exchange.
    bool opened = false;
    // The same item that was refused during detection must now open the function window, which is
    // closed at once so that trigger() can return.
    answerer.WhenModal([&](QWidget* modal) {
      opened = qobject_cast<frmFunction*>(modal) != nullptr;
      modal->close();
    });
    MenuItem(main, "&Device/Function")->trigger();
    QVERIFY(opened);
    // Connected is a global that the detection has set; the next row has to start without it.
    Connected = false;
  }
};

QTEST_MAIN(BusyTest)
#include "tst_busy.moc"

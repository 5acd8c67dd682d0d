/*
 * Drives the function window over a FunctionRig, which is built from a device record, and then
 * compares what went out on the line with what the window shows. The device, the connection and
 * the Auto list are globals in modFunc, so a test sets them before the step that reads them. A run
 * goes through Run(), which returns when the operation has ended; frames, messages and the
 * recorded texts are read after that. Where something must be seen or done in mid-run, a timer
 * fires from the event loop while the run goes on. Functions ending in _data supply the rows for
 * the test of the same name.
 */
#include <QFrame>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenuBar>
#include <QPointer>
#include <QtTest/QtTest>

#include "app/modFunc.h"
#include "buffer/Buffer.h"
#include "ops/ProgressMath.h"
#include "tests/ops/FunctionRig.h"

using namespace modFunc;

// Lets a DeviceInfo be held in a QVariant, which the "device" column of the refusal test and its
// QFETCH rely on.
Q_DECLARE_METATYPE(DeviceInfo)

// The function window itself: what it shows when it opens, its progress
// bar, the refusal of a device outside the design, and its behaviour while a
// run is in progress, also after a Read has closed it, and the Read that
// hands over to the buffer editor.
class FunctionWindowTest : public QObject {
  Q_OBJECT

private slots:
  // The end field shows the size itself in hex, not the last address: 8192 gives 2000 and not
  // 1FFF. It is padded to four digits, so 15 gives 000F, and grows to five for 65536.
  void opens_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("end");
    QTest::newRow("8192 bytes, connected") << 8192 << true << "2000";
    QTest::newRow("65536 bytes, no programmer") << 65536 << false << "10000";
    QTest::newRow("15 bytes") << 15 << true << "000F";
  }
  void opens() {
    QFETCH(int, size);
    QFETCH(bool, connected);
    QFETCH(QString, end);
    // The record must be in place before the window is built, since the test enters no addresses
    // itself. The fourth value is the algorithm code, the fifth the size and the sixth the page
    // size.
    Devices[1] = {"chip", "", "", 1, size, 0, 0, 0};
    SelectedDevice = 1;
    Connected = connected;
    frmFunction window(nullptr);
    window.show();
    QStringList items;
    // The order counts as much as the texts, because other tests choose an operation by its row
    // number.
    for (int i = 0; i < window.listFunction->count(); ++i) items << window.listFunction->item(i)->text();
    QCOMPARE(items, (QStringList{"Read", "Erase", "Blank", "Program", "Verify", "Lock", "Auto"}));
    QCOMPARE(window.listFunction->currentRow(), 0);
    QCOMPARE((QStringList{window.txtChipStart->text(), window.txtChipEnd->text(), window.txtBufferStart->text(),
                          window.txtBufferEnd->text()}),
             (QStringList{"0000", end, "0000", end}));
    QCOMPARE(window.windowTitle(), QString("Function"));
    QCOMPARE(window.lblProgress->text(), QString("0%"));
    QCOMPARE(window.shpProgress->width(), 0);
    QCOMPARE(window.cmdRun->isEnabled(), connected);
    QVERIFY(window.cmdRun->isDefault());
    window.cmdClose->click();
    QVERIFY(!window.isVisible());
    // Connected is a global that outlives this window, so it is put back for the tests that
    // follow.
    Connected = false;
  }

  void progressBar() {
    // The width keeps its fraction: 50% of 3015 is 1507.5, not a whole number.
    QCOMPARE(ProgressBarWidth(50, 3015), 1507.5f);
    frmFunction window(nullptr);
    window.DrawProgress(45);
    QCOMPARE(window.lblProgress->text(), QString("45%"));
    window.DrawProgress(100);
    // At 100% the bar must cover its background exactly, with no strip left over from rounding.
    QCOMPARE(window.shpProgress->geometry(), QRect(QPoint(0, 0), window.shpBG->size()));
  }

  // An exact half goes to the even neighbour: 640 / 256 is 2.5 and gives 2, while 896 / 256 is 3.5
  // and gives 4. The row with -156 is no half, about -0.61, and shows that ordinary values still
  // go to the nearest number, here -1.
  void roundsHalvesToEven_data() {
    QTest::addColumn<int>("numerator");
    QTest::addColumn<int>("rounded");
    QTest::newRow("384 / 256") << 384 << 2;
    QTest::newRow("640 / 256") << 640 << 2;
    QTest::newRow("896 / 256") << 896 << 4;
    QTest::newRow("128 / 256") << 128 << 0;
    QTest::newRow("-128 / 256") << -128 << 0;
    QTest::newRow("-156 / 256") << -156 << -1;
    QTest::newRow("-384 / 256") << -384 << -2;
  }
  void roundsHalvesToEven() {
    QFETCH(int, numerator);
    QFETCH(int, rounded);
    // QCOMPARE wants the same type on both sides, hence the cast to int64_t.
    QCOMPARE(RoundHalfEven(numerator, 256), int64_t(rounded));
  }

  // "says" is a fragment that the message must contain, so a row passes only if the refusal names
  // the expected reason.
  void refusesDeviceOutsideTheDesign_data() {
    QTest::addColumn<DeviceInfo>("device");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("says");
    QTest::newRow("code 60, Read")
        << DeviceInfo{"X60", "", "", 60, 8192, 0, 0, 0} << RowOf(Operation::Read) << "algorithm code 60";
    QTest::newRow("size 70000, Program")
        << DeviceInfo{"BIG", "", "", 1, 70000, 0, 0, 0} << RowOf(Operation::Program) << "size 70000";
    QTest::newRow("page size 3, Program")
        << DeviceInfo{"PG3", "", "", 21, 8192, 3, 0, 0} << RowOf(Operation::Program) << "page size 3";
    QTest::newRow("code -1, Auto")
        << DeviceInfo{"NEG", "", "", -1, 8192, 0, 0, 0} << RowOf(Operation::Auto) << "algorithm code -1";
    // A tail or a chip of less than one block would be left unread, unverified or written half.
    QTest::newRow("384 bytes, Read") << DeviceInfo{"T384", "", "", 1, 384, 0, 0, 0} << RowOf(Operation::Read)
                                     << "size 384 is not a whole number of 256-byte blocks";
    QTest::newRow("200 bytes, Verify") << DeviceInfo{"T200", "", "", 1, 200, 0, 0, 0} << RowOf(Operation::Verify)
                                       << "size 200 is below one block";
    QTest::newRow("128 bytes, Program") << DeviceInfo{"93C46", "", "", 30, 128, 0, 0, 0} << RowOf(Operation::Program)
                                        << "size 128 is below one block";
    QTest::newRow("128 bytes, Erase") << DeviceInfo{"93C46", "", "", 30, 128, 0, 0, 0} << RowOf(Operation::Erase)
                                      << "size 128 is below one block";
    // 2100 bytes are eight blocks of 256 with 52 left over, so a device that has a page size is
    // held to whole blocks too.
    QTest::newRow("pages, not whole blocks, Program")
        << DeviceInfo{"P2100", "", "", 20, 2100, 64, 0, 0}
        << RowOf(Operation::Program) << "size 2100 is not a whole number";
  }
  void refusesDeviceOutsideTheDesign() {
    QFETCH(DeviceInfo, device);
    QFETCH(int, index);
    QFETCH(QString, says);
    // Gives Auto one step, so that the Auto row has something to run and its refusal can be put
    // down to the device. The list is counted from 1.
    AutoCount = 1;
    AutoSteps[1] = 2;
    FunctionRig rig(device);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    // Old text and a half-filled bar are planted here, because a refusal must clear both: the
    // checks below expect six empty lines, 0% and a width of 0.
    for (QLabel* line : rig.window->lblMsg) line->setText("left over");
    rig.window->DrawProgress(50);
    rig.Run(index);

    // The refusal has to come before the first frame, so that the chip is not touched.
    QVERIFY2(rig.Frames().isEmpty(), qPrintable(Listing(rig.Frames())));
    const auto messages = rig.answerer.TakeMessages();
    // A failed QCOMPARE leaves the function, so messages[0] is not read from an empty list.
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].title, QString("Device Not Supported"));
    QCOMPARE(messages[0].icon, QMessageBox::Critical);
    QVERIFY2(messages[0].text.contains("\"" + device.Name + "\"") && messages[0].text.contains(says),
             qPrintable(messages[0].text));
    const OperationOutcome& outcome = rig.window->Ops().Outcome();
    QCOMPARE(outcome.result, OperationOutcome::Refused);
    QCOMPARE(outcome.reason, messages[0].text);
    // Operations() is indexed by the list row, so its order has to match the entries of
    // listFunction.
    QCOMPARE(outcome.operation, Operations()[index].operation);
    QCOMPARE(rig.window->Lines(), QStringList(6, QString()));
    QCOMPARE(rig.window->lblProgress->text(), QString("0%"));
    QCOMPARE(rig.window->shpProgress->width(), 0);
    QVERIFY(rig.window->cmdRun->isEnabled() && rig.window->cmdClose->isEnabled());
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);
  }

  void timeBesideTheBar() {
    FunctionRig rig({"27C128", "", "", 1, 16384, 0, 0, 0});
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    // Verify compares the chip with the buffer; the rig gets no chip contents here, and a buffer
    // full of FF matches what it then reads.
    Buffer.fill(0xFF);
    QCOMPARE(rig.window->lblTime->text(), QString());
    rig.Run(Operation::Verify);
    QCOMPARE(rig.window->Lines().first(), QString("Verifying ...   OK!"));
    const QStringList& times = rig.window->TimesShown;
    const QList<int>& progress = rig.window->ProgressShown;
    // One time text is recorded for each progress value, which lets the loop pair them by index.
    QCOMPARE(times.size(), progress.size());
    const QRegularExpression elapsed("^\\d+:\\d\\d elapsed$");
    const QRegularExpression estimate("^\\d+:\\d\\d elapsed, about \\d+:\\d\\d left$");
    for (int i = 0; i < times.size(); ++i) {
      // An estimate needs some progress to reckon from and some work left, so 0% and 100% show the
      // elapsed time alone.
      const bool between = progress[i] > 0 && progress[i] < 100;
      QVERIFY2((between ? estimate : elapsed).match(times[i]).hasMatch(),
               qPrintable(QString("at %1%: \"%2\"").arg(progress[i]).arg(times[i])));
    }
    const QString took = rig.window->lblTime->text();
    QVERIFY2(QRegularExpression("^Took \\d+:\\d\\d$").match(took).hasMatch(), qPrintable(took));
    // The text counts whole seconds, so a wait of more than one second would reveal a clock that
    // is still ticking after the run.
    QTest::qWait(1100);
    QCOMPARE(rig.window->lblTime->text(), took);

    // Cleared so that first() is the opening text of the second run, which must start without an
    // estimate.
    rig.window->TimesShown.clear();
    rig.Run(Operation::Verify);
    QVERIFY(rig.window->TimesShown.first().endsWith(" elapsed"));
    QVERIFY(rig.window->lblTime->text().startsWith("Took "));
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);
  }

  // Without a chip to drive nothing goes out, and the box says what to do.
  void refusesWithNoDeviceSelected_data() {
    // Three ways to have no device: number 0, a number whose slot holds no record, and a slot
    // whose record is empty.
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("emptyRecord");
    QTest::addColumn<int>("index");
    QTest::newRow("device 0, Read") << 0 << false << 0;
    QTest::newRow("device 0, Auto") << 0 << false << RowOf(Operation::Auto);
    QTest::newRow("a catalogue slot without a record, Erase") << 7 << false << RowOf(Operation::Erase);
    QTest::newRow("an empty record, Program") << 1 << true << RowOf(Operation::Program);
  }
  void refusesWithNoDeviceSelected() {
    QFETCH(int, selected);
    QFETCH(bool, emptyRecord);
    QFETCH(int, index);
    AutoCount = 1;
    AutoSteps[1] = 2;
    FunctionRig rig({"27C64", "", "", 1, 8192, 0, 0, 0});
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    // Changed only after the rig has started with a valid device, so that it is the run, not the
    // setup, that meets the gap.
    SelectedDevice = int16_t(selected);
    if (emptyRecord) Devices[1] = {};
    rig.Run(index);

    QVERIFY2(rig.Frames().isEmpty(), qPrintable(Listing(rig.Frames())));
    const auto messages = rig.answerer.TakeMessages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].title, QString("Device Not Supported"));
    QVERIFY2(messages[0].text.startsWith("No device is selected.") && messages[0].text.contains("Device, Select"),
             qPrintable(messages[0].text));
    QCOMPARE(rig.window->Ops().Outcome().result, OperationOutcome::Refused);
    QCOMPARE(rig.window->Ops().Outcome().reason, messages[0].text);
    QCOMPARE(rig.window->Lines(), QStringList(6, QString()));
    // A refusal does not count as a failed operation: OpFailed stays false, and only the outcome
    // tells that nothing was done.
    QVERIFY(!rig.window->Ops().OpFailed);
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);
  }

  // Close and Esc stop a run instead (tst_stop); the close box does nothing.
  void closeBoxDoesNothingDuringARun() {
    FunctionRig rig({"27C64", "", "", 1, 8192, 0, 0, 0});
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    bool triedMidRun = false, buttons = false, visibleAfterTry = false;
    // Fires from the event loop that the run keeps turning. The results are stored and checked
    // later, since a QVERIFY in here would leave only the lambda.
    QTimer::singleShot(300, rig.window.get(), [&] {
      triedMidRun = rig.window->Running();
      buttons = !rig.window->cmdRun->isEnabled() && rig.window->cmdClose->isEnabled() &&
                rig.window->cmdClose->text() == "Stop";
      rig.window->close();
      visibleAfterTry = rig.window->isVisible();
    });
    rig.Run(Operation::Erase);
    QVERIFY(triedMidRun && buttons);
    QVERIFY(visibleAfterTry);
    // All six frames of the Erase went out, so the attempt to close did not cut the run short.
    QCOMPARE(rig.Frames().size(), 6);
    QCOMPARE(rig.window->cmdClose->text(), QString("Close"));
    QTest::keyClick(rig.window.get(), Qt::Key_Escape);
    QVERIFY2(!rig.window->isVisible(), "Esc closes the window once the run is over");
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);
  }

  // A plain Read hands over to the editor at once; inside Auto the window
  // stays in front of the fresh editor, so the later steps can be followed.
  void readShowsTheEditor_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("staysOpen");
    QTest::addColumn<QStringList>("lines");  // at the end of the run, when it stays open
    QTest::newRow("Read closes the window") << RowOf(Operation::Read) << false << QStringList();
    QTest::newRow("Auto keeps it open for the later steps")
        << RowOf(Operation::Auto) << true << QStringList{"Reading ...   OK!", "Verifying ...   OK!", "", "", "", ""};
  }
  void readShowsTheEditor() {
    QFETCH(int, index);
    QFETCH(bool, staysOpen);
    QFETCH(QStringList, lines);
    const QByteArray chip = ChipPattern(1024);
    // Zeros differ from the chip pattern, so the comparison at the end proves that the Read filled
    // the buffer. The Auto steps are list rows: 0 is Read and 4 is Verify.
    Buffer.fill(0);
    AutoCount = 2;
    AutoSteps[1] = 0;
    AutoSteps[2] = 4;
    FunctionRig rig({"27C08", "", "", 1, 1024, 0, 0, 0}, {}, chip);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    // The rig's own window goes first, because this test opens one through the main window's menu
    // command.
    rig.window.reset();

    // A QPointer turns null when its window is destroyed, which is how the test later sees that
    // the window is gone.
    QPointer<frmFunction> window;
    bool openAtEnd = false;
    QStringList linesAtEnd;
    rig.answerer.WhenModal([&](QWidget* modal) {
      window = qobject_cast<frmFunction*>(modal);
      // The cast gives null for a modal widget of another class, which is then left alone.
      if (!window) return;
      window->listFunction->setCurrentRow(index);
      // From the window's own event loop, as a click would come.
      QTimer::singleShot(0, window->cmdRun, [&] {
        window->cmdRun->click();
        // click() returns only when the run is over, so this is the state at its end. A window
        // still open must be closed here, or the menu command would not return.
        openAtEnd = window->isVisible();
        for (QLabel* line : window->lblMsg) linesAtEnd << line->text();
        if (openAtEnd) window->cmdClose->click();
      });
    });
    bool editorShown = false, openWithEditor = false, menusBlocked = false, editorBlocked = false;
    QTimer probe;
    connect(&probe, &QTimer::timeout, [&] {
      // Takes one sample, on the first tick that finds the editor present while the run is still
      // going.
      if (!window || !window->Running() || editorShown || !rig.main->BufferEditor()) return;
      editorShown = true;
      openWithEditor = window->isVisible();
      menusBlocked = !rig.main->menuBar()->isEnabled();
      editorBlocked = !rig.main->mdiArea()->isEnabled();
    });
    probe.start(5);
    rig.main->DeviceFunction_Click();
    probe.stop();

    QVERIFY2(!window, "the window is gone once its command has returned");
    QVERIFY2(editorShown, "the editor opened while the run went on");
    QCOMPARE(openWithEditor, staysOpen);
    QCOMPARE(openAtEnd, staysOpen);
    if (staysOpen) QCOMPARE(linesAtEnd, lines);
    // Hidden, the window no longer keeps the main window from taking input.
    QCOMPARE(menusBlocked && editorBlocked, !staysOpen);
    QVERIFY(rig.main->menuBar()->isEnabled() && rig.main->mdiArea()->isEnabled());
    QVERIFY(rig.main->BufferEditor());
    const QList<QByteArray> opening{Hex("0000000456050032"), Hex("0000000653 01A03FF8C0")};
    QList<QByteArray> scan = opening;
    for (int i = 0; i < 4; ++i) scan << ReadFrame(i, 0x08);
    // The chip has 1024 bytes, so a scan is two opening frames and four block reads. Verify sends
    // the same scan as Read, so Auto shows it twice, each time with its own end of session.
    QUORVEN_COMPARE_FRAMES(rig.Frames(), staysOpen ? scan + EndSessionFrames() + scan + EndSessionFrames()
                                                   : scan + EndSessionFrames());
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(Buffer.data()), 1024), chip);
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);
  }
};

QTEST_MAIN(FunctionWindowTest)
#include "tst_function_window.moc"

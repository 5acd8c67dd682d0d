/*
 * Checks Read from the frames it sends to the bytes that land in the global Buffer and the windows
 * left open afterwards. init() fills the Buffer with a marker value, so a test can tell what a run
 * wrote from what it left alone. The rig's simulated chip holds a known pattern; one test follows
 * complete reads, one types into the editor that opens next, and one lets the device fall silent
 * partway.
 */
#include <QApplication>
#include <QMdiArea>
#include <QMenuBar>
#include <QtTest/QtTest>

#include "app/modFunc.h"
#include "buffer/Buffer.h"
#include "tests/ops/FunctionRig.h"
#include "tests/ops/OpsFixtures.h"
#include "ui/frmBuffer.h"

using namespace modFunc;

namespace {

const QList<QByteArray> ReadOpeningCode1{Hex("0000000456050032"), Hex("0000000653 01A03FF8C0")};

}  // namespace

// Read: the chip comes into the buffer block by block, and the buffer editor
// shows it once the window has closed itself.
class ReadTest : public QObject {
  Q_OBJECT

private slots:
  // Qt calls init() before every test function and data row, so nothing read by an earlier one
  // remains.
  void init() { Buffer.fill(Untouched); }

  void readsEveryWholeBlock_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("blocks");
    QTest::addColumn<QList<int>>("progress");
    QList<int> of32{0};
    // The last value added here is 31 * 100 / 32 = 96; the 100 is appended in the row itself.
    for (int i = 0; i < 32; ++i) of32 << i * 100 / 32;
    QTest::newRow("8192 bytes") << 8192 << 32 << (of32 << 100);
    QTest::newRow("one block") << 256 << 1 << QList<int>{0, 0, 100};
  }
  void readsEveryWholeBlock() {
    QFETCH(int, size);
    QFETCH(int, blocks);
    QFETCH(QList<int>, progress);
    const QByteArray chip = ChipPattern(size);
    FunctionRig rig({"27C64", "", "", 1, size, 0, 0, 0}, {}, chip);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    rig.Run(Operation::Read);

    QList<QByteArray> expected = ReadOpeningCode1;
    for (int i = 0; i < blocks; ++i) expected << ReadFrame(i, 0x08);
    QUORVEN_COMPARE_FRAMES(rig.Frames(), expected + EndSessionFrames());
    if (blocks == 32) {
      // Two opening frames come first, so block i is frame i + 2: index 33 is block 31, or 0x1F.
      // The bytes written out here check ReadFrame() as well.
      QCOMPARE(rig.Frames()[2], Hex("00000006 52 00 00 00 FF 08"));
      QCOMPARE(rig.Frames()[33], Hex("00000006 52 1F 00 1F FF 08"));
    }
    const int read = blocks * 256;
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(Buffer.data()), read), chip.left(read));
    // With 256 bytes read, the marker must survive from index 256 on: Read may not write past the
    // last block.
    QVERIFY(std::all_of(Buffer.begin() + read, Buffer.end(), [](uint8_t b) { return b == Untouched; }));
    QCOMPARE(rig.window->ProgressShown, progress);
    QCOMPARE(rig.window->Lines()[0], QString("Reading ...   OK!"));
    QVERIFY(!rig.window->Ops().OpFailed);
    QVERIFY2(!rig.window->isVisible(), "a successful Read closes the function window");
    QVERIFY2(rig.main->BufferEditor(), "and opens the buffer editor");
    QVERIFY(rig.main->menuBar()->isEnabled());
    QVERIFY(rig.window->cmdRun->isEnabled() && rig.window->cmdClose->isEnabled());
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);
  }

  // The editor the Read opens takes the keyboard at once: a digit typed
  // right after it changes the byte under the caret, and Ctrl+Z takes it back.
  void editorTakesTheKeysAfterTheRead() {
    const QByteArray chip = ChipPattern(256);
    FunctionRig rig({"27C64", "", "", 1, 256, 0, 0, 0}, {}, chip);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    // As on the desktop: the function window in front of the main window.
    rig.main->show();
    // Exposure and activation arrive as events from the window system; without the waits the focus
    // checks further down could run too early.
    QVERIFY(QTest::qWaitForWindowExposed(rig.main.get()));
    rig.window->raise();
    rig.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(rig.window.get()));
    rig.Run(Operation::Read);
    frmBuffer* editor = rig.main->BufferEditor();
    QVERIFY(editor);
    // The window system hands the activation back once the function window has gone.
    QVERIFY(QTest::qWaitForWindowActive(rig.main.get()));
    QCOMPARE(QApplication::focusWidget(), editor->txtBuffer);
    QCOMPARE(rig.main->mdiArea()->activeSubWindow(), editor);
    QTest::keyClick(QApplication::focusWidget(), '7');
    // The typed digit replaces the high half of the byte: 0xA3 would become 0x73.
    QCOMPARE(int(Buffer[0]), 0x70 | (uint8_t(chip[0]) & 0x0F));
    // Half a byte has been typed, so the address shown is still 0.
    QCOMPARE(editor->lblAddress->text(), QString("0000"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Buffer[0], uint8_t(chip[0]));
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);
  }

  void timeOutOnTheSixthBlockKeepsTheBlocksBefore() {
    const QByteArray chip = ChipPattern(8192);
    // I, V, S and five blocks are answered; the sixth 'R' is not.
    FunctionRig rig({"27C64", "", "", 1, 8192, 0, 0, 0}, {"--silent-after", "8"}, chip);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    rig.Run(Operation::Read);

    QList<QByteArray> expected = ReadOpeningCode1;
    // Six frames, not five: the unanswered 'R' was sent as well.
    for (int i = 0; i < 6; ++i) expected << ReadFrame(i, 0x08);
    QUORVEN_COMPARE_FRAMES(rig.Frames(), expected + EndSessionFrames());
    const auto messages = rig.answerer.TakeMessages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0], (ModalAnswerer::Message{"Device Error", "Communication Error!", QMessageBox::Critical}));
    QCOMPARE(rig.window->Lines()[0], QString("Reading ...   Device Fault!"));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(Buffer.data()), 1280), chip.left(1280));
    QVERIFY(std::all_of(Buffer.begin() + 1280, Buffer.end(), [](uint8_t b) { return b == Untouched; }));
    // A block's value is shown after its answer: the fifth block gives 4 * 100 / 32 = 12, and the
    // 15 of the sixth does not appear.
    QCOMPARE(rig.window->ProgressShown.last(), 4 * 100 / 32);
    // The lost answer shows in the message box and the text line; OpFailed stays false.
    QVERIFY(!rig.window->Ops().OpFailed);
    QVERIFY2(rig.window->isVisible(), "a failed Read leaves the window open");
    QVERIFY(!rig.main->BufferEditor());
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);
  }
};

QTEST_MAIN(ReadTest)
#include "tst_read.moc"

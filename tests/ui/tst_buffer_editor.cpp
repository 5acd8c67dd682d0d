#include <QLabel>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest/QtTest>
#include <memory>

#include "app/modFunc.h"
#include "buffer/Buffer.h"
#include "tests/support/EditorWindowTest.h"
#include "ui/frmBuffer.h"
#include "ui/mdiMain.h"

using namespace modFunc;

// The buffer editor window on a real main window, driven by keys, clicks
// and the wheel as a user would.
class BufferEditorTest : public EditorWindowTest {
  Q_OBJECT

 private slots:
  // Runs before each data row as well as each plain test, so edits to the global Buffer or a
  // smaller device size never carry over into the next case.
  void init() {
    ClearBuffer();
    SelectSize(65536);
    QVERIFY(OpenMainWindow());
  }

  // Closing belongs here and not at the end of the tests, because a failed QCOMPARE or QVERIFY
  // returns from the test at once, while cleanup still runs.
  void cleanup() {
    CloseMainWindow();
    QUORVEN_ASSERT_NO_MODAL_LEFT(*answerer);
  }

  // The checksum is the sum of the device's bytes cut to 16 bits. For 2K of FF that is 2048 * 255
  // = 7F800H, shown as F800; for 64K it is FF0000H, shown as 0000.
  void freshWindow_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("checkSum");
    QTest::addColumn<QString>("crc32");  // as zlib's crc32 gives it for the erased range
    QTest::newRow("64K") << 65536 << "0000" << "DEAB7E4E";
    QTest::newRow("2K") << 2048 << "F800" << "3F55D17F";
    QTest::newRow("32K") << 32768 << "8000" << "1B43EABD";
  }
  void freshWindow() {
    QFETCH(int, size);
    QFETCH(QString, checkSum);
    QFETCH(QString, crc32);
    // Replaces the 64K that init selected, and comes before the editor opens because the checksum,
    // CRC and scroll range are all expected for this size.
    SelectSize(size);
    frmBuffer* editor = OpenEditor();
    QVERIFY(editor);
    QCOMPARE(editor->windowTitle(), QString("Buffer"));
    QVERIFY(w->mdiArea()->subWindowList().contains(editor));

    // The expected text is built whole, header included, so a shift of even one column fails here.
    // The other tests depend on these columns when they click and compare.
    QString expected = "ADDR                       HEX                            ASCII";
    for (int row = 0; row < 16; ++row)
      expected += QString("\n%1=FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF ................")
                      .arg(row * 16, 4, 16, QChar('0'))
                      .toUpper();
    QCOMPARE(editor->txtBuffer->toPlainText(), expected);
    CompareSelection(editor, 0, 5);
    QCOMPARE(editor->lblAddress->text(), QString("0000"));
    QCOMPARE(editor->lblCheckSum->text(), checkSum);
    // The label and the global must agree, so the hexadecimal text is turned back into a number
    // for the comparison.
    QCOMPARE(BufferCheckSum, int32_t(checkSum.toInt(nullptr, 16)));
    QCOMPARE(editor->Label3->text(), QString("CRC-32:"));
    QCOMPARE(editor->lblCrc32->text(), crc32);
    QCOMPARE(editor->vsc->minimum(), 0);
    // The bar counts rows, and its maximum is the last top row that still fills the 16 visible
    // lines: 65536 / 16 - 16 = 4080 for 64K, 112 for 2K.
    QCOMPARE(editor->vsc->maximum(), size / 16 - 16);
  }

  void lookAndFit() {
    frmBuffer* editor = OpenEditor();
    // QFontInfo describes the font really in use, whereas QFont only repeats what was asked for.
    // Without a fixed pitch the hex columns would not line up.
    const QFontInfo font(editor->txtBuffer->font());
    QVERIFY(font.fixedPitch());
    QVERIFY(font.bold());
    for (QLabel* value : {editor->lblAddress, editor->lblCheckSum, editor->lblCrc32}) {
      QCOMPARE(value->font(), editor->txtBuffer->font());
      QCOMPARE(value->palette().color(QPalette::WindowText), QColor(Qt::white));
      QCOMPARE(value->palette().color(QPalette::Window), QColor(0, 0, 128));
      // Qt paints a plain label's Window colour only when this flag is set, so the palette checks
      // alone would not prove a blue background.
      QVERIFY(value->autoFillBackground());
    }
    QCOMPARE(editor->Label1->text(), QString("Address:"));
    QCOMPARE(editor->Label2->text(), QString("CheckSum:"));
    // The whole view shows: the text box has nothing left to scroll, the last
    // character lies inside it, and the window shows the text box whole.
    QCOMPARE(editor->txtBuffer->verticalScrollBar()->maximum(), 0);
    QCOMPARE(editor->txtBuffer->horizontalScrollBar()->maximum(), 0);
    // Column 68 is the character of byte 15 (53 + 15), the last one on the last line. The added
    // (4, 6) moves from its centre towards its lower right corner, so a half-cut character fails
    // too.
    const QPoint lastChar = CharCentre(editor, 15, 68);
    QVERIFY(editor->txtBuffer->viewport()->rect().contains(lastChar + QPoint(4, 6)));
    const QRect shown = editor->widget()->rect();
    QVERIFY(shown.contains(editor->txtBuffer->geometry()));
    QVERIFY(shown.contains(editor->lblCheckSum->geometry()));
    QVERIFY(shown.contains(editor->lblCrc32->geometry()));
    // In a fixed-pitch font any eight hex digits are equally wide, so this one value stands for
    // every CRC.
    QVERIFY(editor->lblCrc32->width() > QFontMetrics(editor->lblCrc32->font()).horizontalAdvance("DEAB7E4E"));
    QVERIFY(w->mdiArea()->viewport()->rect().contains(editor->geometry()));
    QCOMPARE(editor->vsc->height(), editor->txtBuffer->height());
  }

  // Each row gives the state before the keys and the state after them. The address follows from
  // the other two: top row 16 with the caret at (2, 9) is (16 + 2) * 16 + 1 = 0121H.
  void keys_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("topLine");
    QTest::addColumn<QPoint>("start");  // line and column clicked first; (-1, -1) leaves the caret home
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("nextTopLine");
    QTest::addColumn<QPoint>("caret");
    QTest::addColumn<QString>("address");
    const QPoint home(-1, -1);
    // Qt keeps modifier bits and key codes in separate bits of an int, so a key and its modifier
    // fit in one list element and keys() can split them again.
    const int K64 = 65536;
    // A key with Ctrl held.
    const int Ctrl = Qt::ControlModifier;
    QTest::newRow("Left at TopLine 0") << K64 << 0 << home << QList<int>{Qt::Key_Left} << 0 << QPoint(0, 5) << "0000";
    // Stepping back from the first visible digit needs the row above: the view scrolls from 5 to 4
    // and the caret lands on the low digit of byte 15, address 4 * 16 + 15 = 004FH.
    QTest::newRow("Left at TopLine 5") << K64 << 5 << home << QList<int>{Qt::Key_Left} << 4 << QPoint(0, 51) << "004F";
    QTest::newRow("Right across a line end")
        << K64 << 0 << QPoint(3, 51) << QList<int>{Qt::Key_Right} << 0 << QPoint(4, 5) << "0040";
    QTest::newRow("Right on the bottom line scrolls")
        << K64 << 4079 << QPoint(15, 51) << QList<int>{Qt::Key_Right} << 4080 << QPoint(15, 5) << "FFF0";
    QTest::newRow("Right on the bottom line at the device end")
        << K64 << 4080 << QPoint(15, 51) << QList<int>{Qt::Key_Right} << 4080 << QPoint(15, 51) << "FFFF";
    // Three presses but only two scrolls: 4078, 4079, 4080, and the last press changes nothing.
    QTest::newRow("Down to TopLine 4080 and no further")
        << K64 << 4078 << QPoint(15, 5) << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down} << 4080 << QPoint(15, 5)
        << "FFF0";
    QTest::newRow("Up at TopLine 10") << K64 << 10 << home << QList<int>{Qt::Key_Up} << 9 << QPoint(0, 5) << "0090";
    QTest::newRow("Up and Left at TopLine 0 stay")
        << K64 << 0 << home << QList<int>{Qt::Key_Up, Qt::Key_Left} << 0 << QPoint(0, 5) << "0000";
    QTest::newRow("Page Down and Page Up")
        << K64 << 0 << QPoint(2, 9) << QList<int>{Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageUp} << 16
        << QPoint(2, 9) << "0121";
    QTest::newRow("keys without a rule") << K64 << 3 << QPoint(2, 9)
                                         << QList<int>{Qt::Key_Insert, Qt::Key_Return, Qt::Key_Delete} << 3
                                         << QPoint(2, 9) << "0051";
    // End goes to the high digit of byte 15, column 50, and not to the row's last digit at column
    // 51. Ctrl+End does the same on the device's last row.
    QTest::newRow("End") << K64 << 3 << QPoint(2, 9) << QList<int>{Qt::Key_End} << 3 << QPoint(2, 50)
                                    << "005F";
    QTest::newRow("Home") << K64 << 3 << QPoint(2, 27) << QList<int>{Qt::Key_Home} << 3 << QPoint(2, 5) << "0050";
    QTest::newRow("Ctrl+End")
        << K64 << 3 << QPoint(2, 9) << QList<int>{Ctrl | Qt::Key_End} << 4080 << QPoint(15, 50) << "FFFF";
    QTest::newRow("Ctrl+Home") << K64 << 300 << QPoint(2, 9) << QList<int>{Ctrl | Qt::Key_Home} << 0 << QPoint(0, 5)
                               << "0000";
    QTest::newRow("small device: Right stops at its last byte")
        << 100 << 0 << QPoint(6, 15) << QList<int>{Qt::Key_Right, Qt::Key_Right} << 0 << QPoint(6, 15) << "0063";
    QTest::newRow("small device: Down stops on its last row")
        << 100 << 0 << home << QList<int>{Qt::Key_PageDown, Qt::Key_Down} << 0 << QPoint(6, 5) << "0060";
  }
  void keys() {
    QFETCH(int, size);
    QFETCH(int, topLine);
    QFETCH(QPoint, start);
    QFETCH(QList<int>, keys);
    QFETCH(int, nextTopLine);
    QFETCH(QPoint, caret);
    QFETCH(QString, address);
    SelectSize(size);
    frmBuffer* editor = OpenEditor(topLine);
    // The negative start skips the click, so the caret stays where opening the editor put it.
    if (start.x() >= 0) Click(editor, start.x(), start.y());
    for (int key : keys)
      QTest::keyClick(editor->txtBuffer, Qt::Key(key & ~Qt::KeyboardModifierMask),
                      Qt::KeyboardModifiers(key & Qt::KeyboardModifierMask));
    QCOMPARE(editor->vsc->value(), nextTopLine);
    // The first row's address shows that the text was redrawn for the new top row, not just that
    // the bar moved.
    QCOMPARE(Line(editor, 0).left(5), QString("%1=").arg(nextTopLine * 16, 4, 16, QChar('0')).toUpper());
    CompareSelection(editor, caret.x(), caret.y());
    QCOMPARE(editor->lblAddress->text(), address);
  }

  // Each accepted digit replaces one half of the byte and moves the caret on. On 3C, 7 gives 7C
  // with the caret at column 6, then e gives 7E and the caret goes to the next byte at column 8.
  // Other characters change neither.
  void digitEntry_data() {
    QTest::addColumn<int>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("caretColumn");
    QTest::addColumn<QString>("address");
    QTest::newRow("7 then e on 3C") << 0x3C << "7e" << 0x7E << 8 << "0001";
    QTest::newRow("7 alone on 3C") << 0x3C << "7" << 0x7C << 6 << "0000";
    QTest::newRow("A then 5") << 0xFF << "A5" << 0xA5 << 8 << "0001";
    QTest::newRow("G and space ignored") << 0x3C << "G " << 0x3C << 5 << "0000";
  }
  void digitEntry() {
    QFETCH(int, before);
    QFETCH(QString, typed);
    QFETCH(int, after);
    QFETCH(int, caretColumn);
    QFETCH(QString, address);
    // Set before the editor opens, so that the first drawing already shows it.
    Buffer[0] = uint8_t(before);
    frmBuffer* editor = OpenEditor();
    QTest::keyClicks(editor->txtBuffer, typed);
    QCOMPARE(int(Buffer[0]), after);
    QCOMPARE(int(Buffer[1]), 0xFF);
    // The typed characters never enter the text: it shows the buffer only.
    QCOMPARE(Line(editor, 0).left(11), QString("0000=%1 FF ").arg(after, 2, 16, QChar('0')).toUpper());
    // The header has 63 characters and a line break. Each of the 16 rows has 69 characters (5 + 48
    // + 16) and a break, and characterCount also counts one for the final block.
    QCOMPARE(editor->txtBuffer->document()->characterCount(), 63 + 1 + 16 * 70);
    CompareSelection(editor, 0, caretColumn);
    QCOMPARE(editor->lblAddress->text(), address);
    // 64K of FF sums to 0 in 16 bits, so changing one byte leaves just the difference: 7E - FF =
    // -81H, shown as FF7F.
    QCOMPARE(editor->lblCheckSum->text(), QString("%1").arg((after - 0xFF) & 0xFFFF, 4, 16, QChar('0')).toUpper());
  }

  // The second digit has no next byte to move to: the caret stays on the low digit of FFFF. The
  // buffer goes on past the device, so 10000H is checked to show that typing did not run over into
  // it.
  void digitEntryAtTheDeviceEnd() {
    frmBuffer* editor = OpenEditor(4080);
    Click(editor, 15, 50);
    QTest::keyClicks(editor->txtBuffer, "12");
    QCOMPARE(int(Buffer[0xFFFF]), 0x12);
    QCOMPARE(int(Buffer[0x10000]), 0xFF);
    QCOMPARE(editor->vsc->value(), 4080);
    CompareSelection(editor, 15, 51);
    QCOMPARE(editor->lblAddress->text(), QString("FFFF"));
    QCOMPARE(editor->lblCheckSum->text(), QString("FF13"));
  }

  // Every case starts from the caret at (1, 9), address 0011. Clicks on anything but a digit or a
  // character must leave it there, which is why those rows expect that same place. Column 56 is
  // the character of byte 3, so the caret goes to that byte's high digit, 5 + 9 = 14.
  void clicks_data() {
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QPoint>("caret");
    QTest::addColumn<QString>("address");
    QTest::newRow("high digit") << 2 << 8 << QPoint(2, 8) << "0021";
    QTest::newRow("low digit") << 2 << 9 << QPoint(2, 9) << "0021";
    QTest::newRow("equals sign") << 2 << 4 << QPoint(1, 9) << "0011";
    QTest::newRow("separating space") << 2 << 7 << QPoint(1, 9) << "0011";
    QTest::newRow("address column") << 2 << 1 << QPoint(1, 9) << "0011";
    QTest::newRow("header") << -1 << 30 << QPoint(1, 9) << "0011";
    QTest::newRow("space after byte 15") << 2 << 52 << QPoint(1, 9) << "0011";
    QTest::newRow("character column") << 2 << 56 << QPoint(2, 14) << "0023";
  }
  void clicks() {
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QPoint, caret);
    QFETCH(QString, address);
    frmBuffer* editor = OpenEditor();
    Click(editor, 1, 9);
    Click(editor, line, column);
    CompareSelection(editor, caret.x(), caret.y());
    QCOMPARE(editor->lblAddress->text(), address);
    // Whatever the text box would make of a double click or a drag, only the
    // caret digit stays selected.
    QTest::mouseDClick(editor->txtBuffer->viewport(), Qt::LeftButton, {}, CharCentre(editor, line, column));
    CompareSelection(editor, caret.x(), caret.y());
    QTest::mousePress(editor->txtBuffer->viewport(), Qt::LeftButton, {}, CharCentre(editor, 5, 5));
    QTest::mouseMove(editor->txtBuffer->viewport(), CharCentre(editor, 9, 40));
    QTest::mouseRelease(editor->txtBuffer->viewport(), Qt::LeftButton, {}, CharCentre(editor, 9, 40));
    CompareSelection(editor, 5, 5);
  }

  void scrollBarAndWheel() {
    frmBuffer* editor = OpenEditor();
    Click(editor, 4, 20);
    editor->vsc->setValue(0x20);
    QCOMPARE(Line(editor, 0).left(5), QString("0200="));
    CompareSelection(editor, 0, 5);
    QCOMPARE(editor->lblAddress->text(), QString("0200"));

    const QPoint at = CharCentre(editor, 3, 10);
    // An angle delta of -120 is one wheel notch downwards. The distance comes from
    // wheelScrollLines, so the test holds for any desktop setting; with three lines the top row
    // becomes 23H, address 0230.
    QWheelEvent down(at, editor->txtBuffer->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(editor->txtBuffer->viewport(), &down);
    QCOMPARE(editor->vsc->value(), 0x20 + QApplication::wheelScrollLines());
    QCOMPARE(Line(editor, 0).left(4),
             QString("%1").arg((0x20 + QApplication::wheelScrollLines()) * 16, 4, 16, QChar('0')).toUpper());
    CompareSelection(editor, 0, 5);
  }

  // Choosing Edit again replaces the window rather than raising it: top row 100 and the moved
  // caret are both gone. The old object has to exist still when isHidden is read.
  void editStartsAfresh() {
    frmBuffer* first = OpenEditor(100);
    Click(first, 3, 20);
    w->BufferEdit_Click();
    frmBuffer* second = w->BufferEditor();
    QVERIFY(second);
    QVERIFY(second != first);
    QVERIFY(first->isHidden());
    QCOMPARE(w->mdiArea()->subWindowList().count(second), 1);
    QCOMPARE(second->vsc->value(), 0);
    QCOMPARE(Line(second, 0).left(5), QString("0000="));
    CompareSelection(second, 0, 5);
    QCOMPARE(second->lblAddress->text(), QString("0000"));
  }

  // Covers both ways out, the window's own close and the main window's CloseBufferEditor. The
  // pointer must be null at once; the wait lets pending events run before the remaining windows
  // are counted.
  void closingForgetsTheEditor() {
    OpenEditor()->close();
    QCOMPARE(w->BufferEditor(), nullptr);
    OpenEditor();
    w->CloseBufferEditor();
    QCOMPARE(w->BufferEditor(), nullptr);
    QTest::qWait(0);
    QCOMPARE(w->mdiArea()->subWindowList().size(), 0);
  }

  void clearAfterEdits() {
    frmBuffer* editor = OpenEditor(50);
    Click(editor, 0, 5);
    // Top row 50 starts at 0320H, so the four zeros clear the two bytes 0320H and 0321H.
    QTest::keyClicks(editor->txtBuffer, "0000");
    Buffer[0x10000] = 0x00;  // above the device range
    // The last buffer address lies above the 64K device too, so a clear limited to the device
    // range would leave this byte and fail the check over the whole Buffer.
    Buffer[BufferLastAddress] = 0x12;
    w->BufferClear_Click();
    QVERIFY(std::all_of(Buffer.begin(), Buffer.end(), [](uint8_t b) { return b == 0xFF; }));
    frmBuffer* cleared = w->BufferEditor();
    QVERIFY(cleared && cleared != editor);
    QCOMPARE(cleared->vsc->value(), 0);
    QCOMPARE(Line(cleared, 0).left(8), QString("0000=FF "));
    QCOMPARE(cleared->lblCheckSum->text(), QString("0000"));
  }
};

QTEST_MAIN(BufferEditorTest)
#include "tst_buffer_editor.moc"

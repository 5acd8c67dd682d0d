/*
 * Drives a real main window with keys and clicks and compares the caret, labels, marks and bytes
 * that result. The buffer, its reference image and its undo history are globals that outlive a
 * test, so init() resets them before the window opens. Modal dialogs are answered by handlers
 * queued before the key that raises them, while the Find dialog is modeless and is clicked
 * directly. Positions are a row of the view and a text column: byte n of a row has its hex digits
 * at column 5 + 3n and its character at 53 + n.
 */
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest/QtTest>
#include <vector>

#include "buffer/Buffer.h"
#include "buffer/BufferHistory.h"
#include "buffer/Crc32.h"
#include "buffer/HexText.h"
#include "buffer/ReferenceImage.h"
#include "files/LoadOptions.h"
#include "tests/support/EditorWindowTest.h"
#include "tests/ui/UiFixtures.h"
#include "ui/frmBufferFill.h"
#include "ui/frmFind.h"
#include "ui/frmGoTo.h"

using namespace modFunc;

namespace {

using Image = std::vector<uint8_t>;

// A copy of the whole buffer, so a state can be kept and compared after later commands have
// changed the global one.
Image BufferNow() { return Image(Buffer.begin(), Buffer.end()); }

// The characters drawn in the edited colour, each as line:column:text,
// sorted; anything marked in another colour shows as such.
QStringList EditedMarks(const frmBuffer* editor) {
  QStringList marks;
  for (const QTextEdit::ExtraSelection& mark : editor->txtBuffer->extraSelections()) {
    const QTextBlock block = editor->txtBuffer->document()->findBlock(mark.cursor.selectionStart());
    // The document's first block is no row of bytes, so the block number less one is the row in
    // the view. The column is counted from the start of the block.
    const QString where = QString("%1:%2:%3")
                              .arg(block.blockNumber() - 1)
                              .arg(mark.cursor.selectionStart() - block.position())
                              .arg(mark.cursor.selectedText());
    marks << (mark.format.foreground().color() == frmBuffer::EditedColour() ? where : "other colour at " + where);
  }
  // Sorted as text, not by number: "1:54:O" comes before "1:8:4F" because 5 sorts before 8. The
  // expected lists must be written in that order.
  marks.sort();
  return marks;
}

}  // namespace

// The editor's added commands, by their keys and its menu: Go To, Find and
// Find Next, Undo and Redo of every change to the buffer, and the marking of
// the bytes that differ from the last file loaded or chip read.
class BufferCommandsTest : public EditorWindowTest {
  Q_OBJECT

  // A key on the editor's text box, its window active and the box focused
  // as after a click into it: the commands' keys work only there.
  void Key(frmBuffer* editor, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    editor->window()->activateWindow();
    if (!QTest::qWaitForWindowActive(editor->window())) QFAIL("the main window did not become active");
    editor->txtBuffer->setFocus();
    QTest::keyClick(editor->txtBuffer, key, modifiers);
  }

  // Ctrl+G, answered with entry and OK.
  void GoTo(frmBuffer* editor, const QString& entry) {
    // Queued before the key is sent, because the key press returns only once the modal dialog has
    // closed. Some other modal window in its place is just closed, so the test goes on to fail on
    // its own comparisons instead of hanging.
    answerer->WhenModal([entry](QWidget* modal) {
      auto* dialog = qobject_cast<frmGoTo*>(modal);
      if (!dialog) {
        modal->close();
        return;
      }
      dialog->txtAddress->setText(entry);
      QTest::mouseClick(dialog->cmdOk, Qt::LeftButton);
    });
    Key(editor, Qt::Key_G, Qt::ControlModifier);
  }

  // A binary file of these bytes loaded at bufferAddress.
  void Load(const QByteArray& bytes, int64_t bufferAddress) {
    const QString path = scratch.filePath("load.bin");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    // The load takes its format and offsets from these globals, so they are set each time; a value
    // left by an earlier load would change where the bytes land.
    FileIsHex = false;
    FileOffset = 0;
    BufferOffset = bufferAddress;
    w->OpenBinFile(path);
  }

  // Null as long as the editor has no Find dialog among its children, so callers verify the
  // pointer before they use it.
  frmFind* FindDialog(frmBuffer* editor) { return editor->findChild<frmFind*>(); }

  QTemporaryDir scratch;

 private slots:
  void init() {
    // The order matters: the reference is taken from the cleared buffer, so that no byte starts
    // out as edited, and the history is forgotten after the clearing, so that the undo counts
    // start from zero.
    ClearBuffer();
    SetReferenceImage();
    BufferHistory::Forget();
    SelectSize(65536);
    QVERIFY(OpenMainWindow());
  }

  void cleanup() {
    // The window goes first and the answerer stays, so a modal window raised while closing is
    // reported too.
    CloseMainWindow();
    QUORVEN_ASSERT_NO_MODAL_LEFT(*answerer);
  }

  void goTo_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("topLine");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("nextTopLine");
    QTest::addColumn<QPoint>("caret");
    QTest::newRow("first byte") << 65536 << 100 << "0" << 0 << QPoint(0, 5);
    QTest::newRow("last byte") << 65536 << 0 << "FFFF" << 4080 << QPoint(15, 50);
    QTest::newRow("a row in view keeps the view") << 65536 << 0 << "25" << 0 << QPoint(2, 20);
    QTest::newRow("lower case, scrolled to the top line") << 65536 << 0 << "ff0" << 0xFF << QPoint(0, 5);
    // 0063 is 99, the last address of 100 bytes: row 6, byte 3, so column 5 + 3 * 3 = 14.
    QTest::newRow("last byte of a small device") << 100 << 0 << "0063" << 0 << QPoint(6, 14);
  }
  void goTo() {
    QFETCH(int, size);
    QFETCH(int, topLine);
    QFETCH(QString, entry);
    QFETCH(int, nextTopLine);
    QFETCH(QPoint, caret);
    SelectSize(size);
    frmBuffer* editor = OpenEditor(topLine);
    GoTo(editor, entry);
    // Shows that the dialog really opened; a key that did nothing would leave the handler queued.
    QCOMPARE(answerer->PendingHandlers(), 0);
    QCOMPARE(editor->vsc->value(), nextTopLine);
    QCOMPARE(Line(editor, 0).left(5), QString("%1=").arg(nextTopLine * 16, 4, 16, QChar('0')).toUpper());
    CompareSelection(editor, caret.x(), caret.y());
    QCOMPARE(editor->lblAddress->text(), entry.toUpper().rightJustified(4, '0'));
    // Digit entry goes on from there.
    QTest::keyClicks(editor->txtBuffer, "12");
    // Both digits go into the byte the caret was sent to, the first into the high half and the
    // second into the low half.
    QCOMPARE(int(Buffer[entry.toInt(nullptr, 16)]), 0x12);
  }

  void goToRefused_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("message");
    const QString to64K = "The address must be a hexadecimal number from 0000H to FFFFH.";
    QTest::newRow("above the device") << 65536 << "10000" << to64K;
    // 64 is 100 in decimal, the first address past a device of 100 bytes, whose last is 0063.
    QTest::newRow("at the size of a small device")
        << 100 << "64" << "The address must be a hexadecimal number from 0000H to 0063H.";
    QTest::newRow("empty") << 65536 << "" << to64K;
    QTest::newRow("not hexadecimal") << 65536 << "12G4" << to64K;
    QTest::newRow("negative") << 65536 << "-1" << to64K;
    QTest::newRow("no device") << 0 << "0" << "The selected device has no address to go to.";
  }
  void goToRefused() {
    QFETCH(int, size);
    QFETCH(QString, entry);
    QFETCH(QString, message);
    SelectSize(size);
    frmBuffer* editor = OpenEditor();
    // Puts the caret away from the first byte, so that a refused entry that moved it to 0 would
    // show.
    Click(editor, 1, 9);
    const EditorSelection before = Selected(editor);
    bool stayedOpen = false;
    // Posted, so that the refusal's message box is answered while the
    // answerer's own timer is not busy with this handler.
    answerer->WhenModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<frmGoTo*>(modal);
      if (!dialog) {
        modal->close();
        return;
      }
      QMetaObject::invokeMethod(
          dialog,
          [&, dialog] {
            dialog->txtAddress->setText(entry);
            QTest::mouseClick(dialog->cmdOk, Qt::LeftButton);
            // Read after the message box has been answered and before the next entry: the refusal
            // must leave the dialog open with the focus back in the address box.
            stayedOpen = dialog->isVisible() && dialog->focusWidget() == dialog->txtAddress;
            // Address 2 exists on any device of more than two bytes and closes the dialog with OK.
            // With no device nothing can be accepted, so only Cancel ends it.
            dialog->txtAddress->setText("2");
            if (size > 2)
              QTest::mouseClick(dialog->cmdOk, Qt::LeftButton);
            else
              QTest::mouseClick(dialog->cmdCancel, Qt::LeftButton);
          },
          Qt::QueuedConnection);
    });
    Key(editor, Qt::Key_G, Qt::ControlModifier);
    const QList<ModalAnswerer::Message> messages = answerer->TakeMessages();
    // Exactly one message: the bad entry is refused once and the second entry raises none.
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0], (ModalAnswerer::Message{"Go To", message, QMessageBox::Critical}));
    QVERIFY(stayedOpen);
    // Only the entry taken in the end moved the caret.
    if (size > 2)
      CompareSelection(editor, 0, 11);
    else
      CompareSelection(editor, before.line, before.column);
  }

  void find_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("placed");  // where the bytes below are put
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("text");  // the Text choice instead of Hex bytes
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("caretAt");
    QTest::addColumn<int>("presses");
    QTest::addColumn<int>("topLine");
    QTest::addColumn<QPoint>("caret");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("word");
    const int K64 = 65536;
    const QByteArray ab("\xA5\x5A");
    // The caret stands on the match itself and the result is still found without wrapping, so the
    // first press searches from the caret's own byte, not from the one after it.
    QTest::newRow("first byte") << K64 << QList<int>{0} << ab << false << "A5 5A" << 0 << 1 << 0 << QPoint(0, 5)
                                << "0000"
                                << "Found at 0000H.";
    QTest::newRow("last byte") << K64 << QList<int>{0xFFFF} << QByteArray("\x77") << false << "77" << 0 << 1 << 4080
                               << QPoint(15, 50) << "FFFF"
                               << "Found at FFFFH.";
    // The match starts at 000F, the last byte of row 0, and ends at 0010 in the next row. It is
    // found because the search runs over the bytes and not over the lines of text.
    QTest::newRow("across a line end") << K64 << QList<int>{0x0F} << ab << false << "a55a" << 0 << 1 << 0
                                       << QPoint(0, 50) << "000F"
                                       << "Found at 000FH.";
    // 0x120 lies in row 0x12, which is 18 and below the 16 rows in view, so the view scrolls until
    // that row is on top.
    QTest::newRow("a text") << K64 << QList<int>{0x120} << QByteArray("Hello") << true << "Hello" << 0 << 1 << 0x12
                            << QPoint(0, 5) << "0120"
                            << "Found at 0120H.";
    // The second press has to start after the match just found, or it would find 0010 again.
    QTest::newRow("the next match on the second press")
        << K64 << QList<int>{0x10, 0x30} << ab << false << "A5 5A" << 0 << 2 << 0 << QPoint(3, 5) << "0030"
        << "Found at 0030H.";
    QTest::newRow("wraps to the start") << K64 << QList<int>{0x10} << ab << false << "A5 5A" << 0x20 << 1 << 0
                                        << QPoint(1, 5) << "0010"
                                        << "Wrapped to the start; found at 0010H.";
    // The first press finds 0010. The second finds nothing after it, starts over and comes back to
    // the same place, and must say that it wrapped.
    QTest::newRow("its only match again") << K64 << QList<int>{0x10} << ab << false << "A5 5A" << 0 << 2 << 0
                                          << QPoint(1, 5) << "0010"
                                          << "Wrapped to the start; found at 0010H.";
    // A failed search leaves the caret where it was: 0x25 is row 2, byte 5, column 20.
    QTest::newRow("not found") << K64 << QList<int>{} << ab << false << "A5 5A" << 0x25 << 1 << 0 << QPoint(2, 20)
                               << "0025"
                               << "Not found.";
    // The bytes lie at 0x2000, one past the end of a device of 0x2000 bytes. The buffer holds
    // them, but the search must stop at the device's size.
    QTest::newRow("nothing above the device") << 0x2000 << QList<int>{0x2000} << ab << false << "A5 5A" << 0 << 1 << 0
                                              << QPoint(0, 5) << "0000"
                                              << "Not found.";
    QTest::newRow("not hexadecimal") << K64 << QList<int>{0} << ab << false << "A5 G" << 0x25 << 1 << 0
                                     << QPoint(2, 20) << "0025"
                                     << "Enter hexadecimal bytes, such as A5 5A.";
  }
  void find() {
    QFETCH(int, size);
    QFETCH(QList<int>, placed);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, text);
    QFETCH(QString, entry);
    QFETCH(int, caretAt);
    QFETCH(int, presses);
    QFETCH(int, topLine);
    QFETCH(QPoint, caret);
    QFETCH(QString, address);
    QFETCH(QString, word);
    SelectSize(size);
    // Placed before the editor opens, since Put writes straight to the buffer and tells no window
    // about it.
    for (int a : placed) Put(a, bytes);
    frmBuffer* editor = OpenEditor();
    QVERIFY(editor->ShowAddress(caretAt));
    Key(editor, Qt::Key_F, Qt::ControlModifier);
    frmFind* dialog = FindDialog(editor);
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QString("Find"));
    (text ? dialog->optText : dialog->optHex)->setChecked(true);
    QTest::keyClicks(dialog->txtFind, entry);
    for (int i = 0; i < presses; ++i) QTest::mouseClick(dialog->cmdFindNext, Qt::LeftButton);
    QCOMPARE(dialog->lblResult->text(), word);
    QVERIFY(dialog->isVisible());
    QCOMPARE(editor->vsc->value(), topLine);
    CompareSelection(editor, caret.x(), caret.y());
    QCOMPARE(editor->lblAddress->text(), address);
  }

  void findNextKey() {
    Put(0x10, "\xA5");
    Put(0x40, "\xA5");
    frmBuffer* editor = OpenEditor();
    // Nothing to look for yet: F3 asks for it.
    Key(editor, Qt::Key_F3);
    frmFind* dialog = FindDialog(editor);
    QVERIFY(dialog && dialog->isVisible());
    QTest::keyClicks(dialog->txtFind, "a5");
    // Return in the text box works as Find Next. The match at 0010 is row 1, column 5.
    QTest::keyClick(dialog->txtFind, Qt::Key_Return);
    CompareSelection(editor, 1, 5);
    QTest::mouseClick(dialog->cmdClose, Qt::LeftButton);
    QVERIFY(!dialog->isVisible());

    editor->activateWindow();
    editor->txtBuffer->setFocus();
    // What was looked for outlives the closing of the dialog, so F3 goes on from 0010 to 0040
    // without bringing the dialog back.
    Key(editor, Qt::Key_F3);
    CompareSelection(editor, 4, 5);
    QCOMPARE(editor->lblAddress->text(), QString("0040"));
    QVERIFY(!dialog->isVisible());
    // Wrapping is told in the dialog, which comes up for it.
    Key(editor, Qt::Key_F3);
    CompareSelection(editor, 1, 5);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->lblResult->text(), QString("Wrapped to the start; found at 0010H."));
    // It goes with the editor.
    w->CloseBufferEditor();
    QVERIFY(!dialog->isVisible());
  }

  void undoAndRedoFollowEveryChange() {
    struct State {
      Image bytes;
      QString checkSum;
      QString crc32;
    };
    frmBuffer* editor = OpenEditor();
    std::vector<State> states;
    const auto record = [&] {
      // Reads the labels from the window's current editor and not from the pointer taken at the
      // start, as the steps include a load and a clear of the whole buffer.
      states.push_back({BufferNow(), w->BufferEditor()->lblCheckSum->text(), w->BufferEditor()->lblCrc32->text()});
      // The label follows the bytes, not merely the last redraw.
      QCOMPARE(states.back().crc32, Crc32Text(Crc32(states.back().bytes.data(), 65536)));
    };
    record();
    // Each digit is a step of its own: A turns the first FF into AF, and 5 then makes it A5. With
    // the fill, the load and the clear that gives five steps and six states, where states[n] is
    // the buffer after step n.
    QTest::keyClick(editor->txtBuffer, 'A');
    record();
    QTest::keyClick(editor->txtBuffer, '5');
    record();
    Fill("00", "0100", "10");
    record();
    Load("\x01\x02\x03\x04", 0x200);
    record();
    w->BufferClear_Click();
    record();
    // The checksum is the low 16 bits of the sum of all bytes. 65535 bytes of FF add up to -255
    // modulo 65536, and A5 adds 165, which leaves -90, or FFA6.
    QCOMPARE(states[2].checkSum, QString("FFA6"));
    QCOMPARE(states[0].crc32, QString("DEAB7E4E"));
    QVERIFY(states[2].crc32 != states[1].crc32);
    QCOMPARE(BufferHistory::UndoCount(), 5);
    // Where each step's first change lies, where the caret goes after it.
    const int32_t changed[] = {-1, 0, 0, 0x100, 0x200, 0};
    const auto compareCaret = [&](int step) {
      const frmBuffer* shown = w->BufferEditor();
      QCOMPARE(shown->lblAddress->text(), Hex4(changed[step]));
      const QString line = Line(shown, changed[step] / 16 - shown->vsc->value());
      QCOMPARE(line.left(7), Hex4(changed[step]) + "=" + Hex2(Buffer[changed[step]]));
    };

    // Backwards from the last step: undoing step n must bring back states[n - 1], labels included,
    // and put the caret on the byte that step n changed first.
    for (int step = 5; step >= 1; --step) {
      Key(w->BufferEditor(), Qt::Key_Z, Qt::ControlModifier);
      QVERIFY2(BufferNow() == states[step - 1].bytes, qPrintable(QString("undo of step %1").arg(step)));
      QCOMPARE(w->BufferEditor()->lblCheckSum->text(), states[step - 1].checkSum);
      QCOMPARE(w->BufferEditor()->lblCrc32->text(), states[step - 1].crc32);
      compareCaret(step);
    }
    // Nothing left to undo.
    Key(w->BufferEditor(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(BufferNow() == states[0].bytes);

    for (int step = 1; step <= 5; ++step) {
      // Redo has two keys, so odd steps use Ctrl+Shift+Z and even steps Ctrl+Y.
      if (step % 2)
        Key(w->BufferEditor(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
      else
        Key(w->BufferEditor(), Qt::Key_Y, Qt::ControlModifier);
      QVERIFY2(BufferNow() == states[step].bytes, qPrintable(QString("redo of step %1").arg(step)));
      QCOMPARE(w->BufferEditor()->lblCheckSum->text(), states[step].checkSum);
      QCOMPARE(w->BufferEditor()->lblCrc32->text(), states[step].crc32);
      compareCaret(step);
    }

    // A change after undoing drops what could have been redone.
    Key(w->BufferEditor(), Qt::Key_Z, Qt::ControlModifier);
    // Two undos take back the clear and the load. The caret is then at 0x200, where the load
    // began, so the 7 typed next turns FF into 7F there.
    Key(w->BufferEditor(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(BufferNow() == states[3].bytes);
    QTest::keyClick(w->BufferEditor()->txtBuffer, '7');
    const Image edited = BufferNow();
    QCOMPARE(int(Buffer[0x200]), 0x7F);
    Key(w->BufferEditor(), Qt::Key_Y, Qt::ControlModifier);
    // Redo has nothing left and must not bring the loaded file back over the new digit. The undo
    // after it takes back that digit alone.
    QVERIFY(BufferNow() == edited);
    Key(w->BufferEditor(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(BufferNow() == states[3].bytes);
  }

  void nothingChangedIsNoStep_data() {
    QTest::addColumn<int>("what");
    QTest::newRow("keys that are no hex digit") << 0;
    QTest::newRow("fill cancelled") << 1;
    QTest::newRow("fill over equal bytes") << 2;
    QTest::newRow("load refused for a checksum") << 3;
    QTest::newRow("edit, go to and find") << 4;
  }
  void nothingChangedIsNoStep() {
    QFETCH(int, what);
    frmBuffer* editor = OpenEditor();
    // One real change comes first, 0F at address 0. If the case below added a step, the count
    // would be 2 and the single undo at the end would not bring back FF.
    QTest::keyClick(editor->txtBuffer, '0');
    const Image before = BufferNow();
    switch (what) {
      case 0:
        QTest::keyClicks(editor->txtBuffer, "G x");
        break;
      case 1:
        answerer->WhenModal([](QWidget* modal) { modal->close(); });
        w->BufferFill_Click();
        break;
      case 2:
        // The bytes from 0010 are still FF from the clearing, so the fill writes what is already
        // there and must not count as a change.
        Fill("FF", "0010", "10");
        break;
      case 3: {
        FileIsHex = true;
        FileOffset = 0;
        BufferOffset = 0;
        w->OpenHexFile(QUORVEN_SOURCE_DIR "/tests/files/fixtures/checksum_line3.hex");
        // The refusal's message has to be taken here, or cleanup() would report it as left over.
        const QList<ModalAnswerer::Message> messages = answerer->TakeMessages();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].title, QString("File Load Error"));
        break;
      }
      case 4:
        // Moving the caret, pressing Find Next with nothing entered and asking for the editor
        // again leave the bytes alone, so none of them may add a step.
        GoTo(editor, "20");
        Key(editor, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(FindDialog(editor));
        QTest::mouseClick(FindDialog(editor)->cmdFindNext, Qt::LeftButton);
        w->BufferEdit_Click();
        break;
    }
    QVERIFY(BufferNow() == before);
    QCOMPARE(BufferHistory::UndoCount(), 1);
    Key(w->BufferEditor(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(int(Buffer[0]), 0xFF);
  }

  void editedBytesInColour() {
    Put(0x20, "Hi");
    // Taken after the two bytes are placed, so "Hi" belongs to the reference and is not marked as
    // edited.
    SetReferenceImage();
    frmBuffer* editor = OpenEditor();
    QCOMPARE(EditedMarks(editor), QStringList());
    // Row 1, column 8 is the byte at 0011. The 4 turns it from FF into 4F, the letter O, and the
    // fill puts 41 over 0021 and 0022.
    Click(editor, 1, 8);
    QTest::keyClick(editor->txtBuffer, '4');
    Fill("41", "0021", "2");
    // Each edited byte is marked twice, in the hex part and in the character part: 0011 at columns
    // 8 and 54, 0021 at 8 and 54, 0022 at 11 and 55. The H at 0020 is unchanged and stays out.
    const QStringList marked{"1:54:O", "1:8:4F", "2:11:41", "2:54:A", "2:55:A", "2:8:41"};
    QCOMPARE(EditedMarks(editor), marked);
    // The text itself shows the buffer as ever.
    QCOMPARE(Line(editor, 1), QString("0010=FF 4F FF FF FF FF FF FF FF FF FF FF FF FF FF FF .O.............."));
    QCOMPARE(Line(editor, 2).left(14), QString("0020=48 41 41 "));
    QCOMPARE(Line(editor, 2).mid(53, 3), QString("HAA"));

    // The marks follow the view, and a byte set back to its old value loses its mark.
    editor->vsc->setValue(1);
    QCOMPARE(EditedMarks(editor), (QStringList{"0:54:O", "0:8:4F", "1:11:41", "1:54:A", "1:55:A", "1:8:41"}));
    // Takes back the fill, whose two bytes equal the reference again, so only the byte at 0011
    // keeps its marks.
    Key(editor, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(EditedMarks(editor), (QStringList{"0:54:O", "0:8:4F"}));
    Key(editor, Qt::Key_Y, Qt::ControlModifier);

    // A loaded file is the new reference: nothing is marked after it, until
    // it is taken back.
    Load(QByteArray(1, 0), 0x8000);
    editor = w->BufferEditor();
    QCOMPARE(EditedMarks(editor), QStringList());
    // Undoing the load must restore the old reference along with the old bytes. If the reference
    // stayed that of the loaded file, the earlier edits would show no marks.
    Key(editor, Qt::Key_Z, Qt::ControlModifier);
    // The undo moves the caret, and with it the view, to the change at 0x8000, so the view is set
    // back to the top where the marks are expected.
    editor->vsc->setValue(0);
    QCOMPARE(EditedMarks(editor), marked);
  }

  void contextMenu() {
    frmBuffer* editor = OpenEditor();
    // A right click as the window system delivers it, so that the toolkit
    // makes its context menu event from it as it does on the desktop.
    const auto openMenu = [&] {
      QWidget* viewport = editor->txtBuffer->viewport();
      // The click is sent to the main window's own handle, so the point is converted from the text
      // box's viewport to that window.
      const QPoint at = viewport->mapTo(w.get(), CharCentre(editor, 2, 8));
      QTest::mouseClick(w->windowHandle(), Qt::RightButton, {}, at);
      return QApplication::activePopupWidget() == editor->mnuBuffer;
    };
    QVERIFY(openMenu());
    // The right click leaves the caret where it was.
    CompareSelection(editor, 0, 5);
    QStringList entries;
    for (QAction* action : editor->mnuBuffer->actions())
      entries << (action->isSeparator() ? "-" : action->text() + " " + action->shortcut().toString());
    QCOMPARE(entries, (QStringList{"&Go To... Ctrl+G", "&Find... Ctrl+F", "Find &Next F3", "-", "&Undo Ctrl+Z",
                                   "&Redo Ctrl+Shift+Z"}));
    // The two entries are greyed to match the history when the menu opens, and nothing has been
    // changed yet.
    QVERIFY(!editor->EditUndo->isEnabled());
    QVERIFY(!editor->EditRedo->isEnabled());
    // A disabled action ignores its shortcut too, so hiding the menu has to enable both again.
    // Otherwise Ctrl+Z would stay dead after an edit made once the menu was gone.
    editor->mnuBuffer->hide();
    // Keys work whatever the menu showed last.
    QVERIFY(editor->EditUndo->isEnabled());

    QTest::keyClick(editor->txtBuffer, '1');
    QVERIFY(openMenu());
    QVERIFY(editor->EditUndo->isEnabled());
    QVERIFY(!editor->EditRedo->isEnabled());
    // Clicks the entry where it is drawn, so the menu closes as it does for a user. The undo turns
    // 1F back into FF.
    QTest::mouseClick(editor->mnuBuffer, Qt::LeftButton, {},
                      editor->mnuBuffer->actionGeometry(editor->EditUndo).center());
    QCOMPARE(int(Buffer[0]), 0xFF);
    QVERIFY(!editor->mnuBuffer->isVisible());

    QVERIFY(openMenu());
    QVERIFY(editor->EditRedo->isEnabled());
    // The answer is queued before the click, because Go To opens a modal dialog and the click
    // returns only after it has closed.
    AnswerGoTo("123");
    QTest::mouseClick(editor->mnuBuffer, Qt::LeftButton, {},
                      editor->mnuBuffer->actionGeometry(editor->EditGoTo).center());
    QCOMPARE(answerer->PendingHandlers(), 0);
    QCOMPARE(editor->lblAddress->text(), QString("0123"));
  }
};

// The class with Q_OBJECT is defined in this source and not in a header, so the moc output has to
// be included after it.
QTEST_MAIN(BufferCommandsTest)
#include "tst_buffer_commands.moc"

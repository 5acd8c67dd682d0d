/*
 * Checks which bytes a fill changes, which entries it turns down and what an open editor shows
 * afterwards. BufferFill_Click blocks while its dialog is open, so each test first hands the
 * answerer a handler that types and presses a button, and then makes the call. Once that returns,
 * the test compares the whole Buffer with a known background byte, and looks at FillConfirmed or
 * at the messages caught.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest/QtTest>
#include <memory>

#include "app/modFunc.h"
#include "buffer/Buffer.h"
#include "buffer/BufferFill.h"
#include "tests/support/MainWindowTest.h"
#include "ui/frmBuffer.h"
#include "ui/frmBufferFill.h"
#include "ui/mdiMain.h"

using namespace modFunc;

namespace {

// Differs from every fill value used below, so a byte that was filled can always be told from one
// that was not.
constexpr uint8_t Before = 0x11;

// The entries are kept as typed text, so that empty and malformed ones can be passed too. Start
// and length are read as hexadecimal: "10" means 16 bytes.
struct Entries {
  QString fillWith;
  QString start;
  QString length;
};

void Enter(frmBufferFill* dialog, const Entries& e) {
  dialog->txtFillWith->setText(e.fillWith);
  dialog->txtStart->setText(e.start);
  dialog->txtLength->setText(e.length);
}

// Addresses whose byte is not what a fill of value over [start, start + length) leaves.
QString Mismatches(int start, int length, int value) {
  // An empty result means the buffer is exactly as expected. The search stops after five wrong
  // bytes to keep the failure text short.
  QStringList wrong;
  for (int a = 0; a < BufferSize && wrong.size() < 5; ++a) {
    // The end is exclusive: start FFFF with length 1172H covers addresses up to 11170H. With
    // length 0 no address matches, so Mismatches(0, 0, 0) asks whether the whole buffer is
    // untouched.
    const int expected = a >= start && a < start + length ? value : Before;
    if (Buffer[a] != expected) wrong << QString("%1H holds %2H").arg(a, 0, 16).arg(Buffer[a], 0, 16);
  }
  return wrong.join(", ");
}

}  // namespace

// Buffer > Fill through the real dialog, answered as a user would.
class BufferFillTest : public MainWindowTest {
  Q_OBJECT

 private slots:
  void init() {
    // Fills the whole buffer, not just the 64K device, because Mismatches also looks at the bytes
    // above the device.
    Buffer.fill(Before);
    Devices[1].Size = 65536;
    SelectedDevice = 1;
    QVERIFY(OpenMainWindow());
  }

  void cleanup() {
    CloseMainWindow();
    QUORVEN_ASSERT_NO_MODAL_LEFT(*answerer);
  }

  // The last three columns give the expected effect as numbers, apart from the typed text, so the
  // reading of the entries is tested as well.
  void fill_data() {
    QTest::addColumn<QString>("fillWith");  // "=" leaves the design values
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("length");
    QTest::addColumn<int>("filledStart");
    QTest::addColumn<int>("filledLength");
    QTest::addColumn<int>("value");
    QTest::newRow("unchanged dialog") << "="
                                      << ""
                                      << "" << 0 << 1 << 0xFF;
    QTest::newRow("0 over sixteen bytes at 0100") << "0"
                                                  << "0100"
                                                  << "10" << 0x100 << 16 << 0x00;
    QTest::newRow("a5") << "a5"
                        << "0000"
                        << "1" << 0 << 1 << 0xA5;
    QTest::newRow("A") << "A"
                       << "0000"
                       << "1" << 0 << 1 << 0x0A;
    // The fill value is never refused. Empty counts as FF, and otherwise the leading hex digits
    // count: "3G" gives 03, and "G", which has none, gives 00.
    QTest::newRow("empty") << ""
                           << "0000"
                           << "1" << 0 << 1 << 0xFF;
    QTest::newRow("G") << "G"
                       << "0000"
                       << "1" << 0 << 1 << 0x00;
    QTest::newRow("3G") << "3G"
                        << "0000"
                        << "1" << 0 << 1 << 0x03;
    // A length of zero is accepted and confirmed like any other; it just changes no byte.
    QTest::newRow("length 0") << "00"
                              << "0100"
                              << "0" << 0 << 0 << 0;
    // The largest range that fits: FFFFH + 1172H - 1 = 11170H, the last buffer address. It also
    // shows that a fill may go beyond the 64K device.
    QTest::newRow("up to the last buffer address") << "5A"
                                                   << "FFFF"
                                                   << "1172" << 0xFFFF << 0x1172 << 0x5A;
    QTest::newRow("lower-case start") << "77"
                                      << "ff00"
                                      << "2" << 0xFF00 << 2 << 0x77;
  }
  void fill() {
    QFETCH(QString, fillWith);
    QFETCH(QString, start);
    QFETCH(QString, length);
    QFETCH(int, filledStart);
    QFETCH(int, filledLength);
    QFETCH(int, value);
    w->BufferEdit_Click();
    frmBuffer* editor = w->BufferEditor();
    // Row 16 starts at 0100H and Down moves the caret to 0110H. Both differ from a new editor's
    // state, so the checks after the fill can tell a redraw in place from a reopened window, and a
    // caret sent home from one left alone.
    editor->vsc->setValue(16);
    QTest::keyClick(editor->txtBuffer, Qt::Key_Down);
    QCOMPARE(editor->lblAddress->text(), QString("0110"));

    answerer->WhenModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<frmBufferFill*>(modal);
      if (!dialog) return;
      // The "=" row types nothing, so OK is pressed on the values the dialog opened with.
      if (fillWith != "=") Enter(dialog, {fillWith, start, length});
      QTest::mouseClick(dialog->cmdOk, Qt::LeftButton);
    });
    w->BufferFill_Click();
    // A handler still waiting would mean that no dialog appeared, and the checks below would prove
    // nothing.
    QCOMPARE(answerer->PendingHandlers(), 0);
    QVERIFY(FillConfirmed);
    const QString wrong = Mismatches(filledStart, filledLength, value);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));

    // The editor is redrawn where it was: same top row, caret home, fresh checksum.
    QCOMPARE(w->BufferEditor(), editor);
    QCOMPARE(editor->vsc->value(), 16);
    QCOMPARE(editor->lblAddress->text(), QString("0100"));
    // Taken from the buffer, so the same check serves both the row that fills 0100H and those that
    // leave the background byte there.
    const QString firstByte = QString("%1").arg(Buffer[0x100], 2, 16, QChar('0')).toUpper();
    // Block 0 is the header, so block 1 is the first data row; its first byte follows the five
    // characters of "0100=".
    QCOMPARE(editor->txtBuffer->document()->findBlockByNumber(1).text().left(8), "0100=" + firstByte + " ");
    QCOMPARE(editor->txtBuffer->textCursor().selectedText(), firstByte.left(1));
    QCOMPARE(editor->txtBuffer->textCursor().selectionStart(),
             editor->txtBuffer->document()->findBlockByNumber(1).position() + 5);
    QCOMPARE(editor->lblCheckSum->text(), QString("%1").arg(DeviceRangeCheckSum(65536), 4, 16, QChar('0')).toUpper());
  }

  void designValuesEveryTime() {
    // The first round leaves other entries in the dialog, so the second shows that they are not
    // kept for the next opening.
    for (int round = 0; round < 2; ++round) {
      answerer->WhenModal([](QWidget* modal) {
        auto* dialog = qobject_cast<frmBufferFill*>(modal);
        if (!dialog) return;
        const bool design = dialog->windowTitle() == "Buffer Fill" && dialog->txtFillWith->text() == "FF" &&
                            dialog->txtStart->text() == "0000" && dialog->txtLength->text() == "1" &&
                            dialog->txtFillWith->maxLength() == 2 && dialog->txtStart->maxLength() == 4 &&
                            dialog->txtLength->maxLength() == 4 && dialog->Label1->text() == "Fill with:" &&
                            dialog->Label3->text() == "Start:" && dialog->Label4->text() == "Length:" &&
                            dialog->cmdOk->isDefault();
        // The handler passes its finding out through the buffer: 01 is filled at 0020H if all the
        // design values matched, EE if one did not.
        Enter(dialog, {design ? "01" : "EE", "0020", "2"});
        QTest::mouseClick(dialog->cmdOk, Qt::LeftButton);
      });
      w->BufferFill_Click();
      QCOMPARE(int(Buffer[0x20]), 0x01);
    }
    // No editor was open, and the fill does not open one.
    QCOMPARE(w->BufferEditor(), nullptr);
  }

  void leftWithoutOk_data() {
    QTest::addColumn<int>("how");
    QTest::newRow("Cancel") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("close box") << 2;
  }
  void leftWithoutOk() {
    QFETCH(int, how);
    answerer->WhenModal([how](QWidget* modal) {
      auto* dialog = qobject_cast<frmBufferFill*>(modal);
      if (!dialog) return;
      // Accepted by mistake, these entries would zero the first 256 bytes, which the check after
      // the call would show.
      Enter(dialog, {"00", "0000", "100"});
      if (how == 0) QTest::mouseClick(dialog->cmdCancel, Qt::LeftButton);
      // The key goes to a text box, as it would for a user who is typing; the line edit does not
      // use Escape, so it reaches the dialog, which closes as cancelled.
      if (how == 1) QTest::keyClick(dialog->txtLength, Qt::Key_Escape);
      if (how == 2) dialog->close();
    });
    w->BufferFill_Click();
    QVERIFY(!FillConfirmed);
    QCOMPARE(Mismatches(0, 0, 0), QString());
  }

  // The box column names the entry at fault, which must have the focus after the refusal. The
  // message column needs to be only a part of the text shown.
  void refused_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty start") << ""
                                 << "1"
                                 << "txtStart"
                                 << "The Start box must hold a hexadecimal address";
    QTest::newRow("non-hex start") << "12G4"
                                   << "1"
                                   << "txtStart"
                                   << "The Start box must hold a hexadecimal address";
    QTest::newRow("empty length") << "0"
                                  << ""
                                  << "txtLength"
                                  << "The Length box must hold a hexadecimal number";
    QTest::newRow("non-hex length") << "0"
                                    << "X"
                                    << "txtLength"
                                    << "The Length box must hold a hexadecimal number";
    // One byte more than the largest accepted range: FFFFH + 1173H - 1 = 11171H, just above
    // 11170H. The Length box gets the blame, although the start counts as well.
    QTest::newRow("range above the buffer")
        << "FFFF"
        << "1173"
        << "txtLength"
        << "Start FFFFH and length 1173H reach address 11171H, above the end of the buffer at 11170H."
           " Nothing was filled.";
    // FFFFH + FFFFH - 1 = 1FFFDH needs more than 16 bits, so a sum that wrapped round would
    // wrongly seem to fit.
    QTest::newRow("largest entries") << "FFFF"
                                     << "FFFF"
                                     << "txtLength"
                                     << "reach address 1FFFDH";
  }
  void refused() {
    QFETCH(QString, start);
    QFETCH(QString, length);
    QFETCH(QString, box);
    QFETCH(QString, message);
    bool stayedOpen = false;
    bool focusedOnBox = false;
    // A refused try first, then a good one; its fill value must leave no
    // trace. Posted, so that the refusal's message box is answered while the
    // answerer's own timer is not busy with this handler.
    answerer->WhenModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<frmBufferFill*>(modal);
      if (!dialog) return;
      // The posted call runs after this handler has returned, so it takes its own copy of the
      // dialog pointer. The other captures are references to locals of refused(), which stay alive
      // because BufferFill_Click is still waiting there.
      QMetaObject::invokeMethod(
          dialog,
          [&, dialog] {
            Enter(dialog, {"42", start, length});
            QTest::mouseClick(dialog->cmdOk, Qt::LeftButton);
            // The click returns only after the message box has been answered, so this sees the
            // state the refusal left: dialog open, nothing confirmed, no byte changed.
            stayedOpen = dialog->isVisible() && !FillConfirmed && Mismatches(0, 0, 0).isEmpty();
            focusedOnBox = dialog->focusWidget() == (box == "txtStart" ? dialog->txtStart : dialog->txtLength);
            // An empty fill value means FF, so a good result is a single FF at address 0; a 42
            // anywhere would come from the refused try.
            Enter(dialog, {"", "0000", "1"});
            QTest::mouseClick(dialog->cmdOk, Qt::LeftButton);
          },
          Qt::QueuedConnection);
    });
    w->BufferFill_Click();
    const QList<ModalAnswerer::Message> messages = answerer->TakeMessages();
    // Exactly one message: the refusal gave it, and the good try after it gave none.
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].title, QString("Buffer Fill"));
    QVERIFY2(messages[0].text.contains(message), qPrintable(messages[0].text));
    QVERIFY(stayedOpen);
    QVERIFY(focusedOnBox);
    QCOMPARE(Mismatches(0, 1, 0xFF), QString());
  }
};

QTEST_MAIN(BufferFillTest)
#include "tst_buffer_fill.moc"

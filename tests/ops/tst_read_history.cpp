#include <QPlainTextEdit>
#include <QtTest/QtTest>
#include <vector>

#include "app/modFunc.h"
#include "buffer/Buffer.h"
#include "buffer/BufferHistory.h"
#include "buffer/HexText.h"
#include "buffer/ReferenceImage.h"
#include "tests/ops/FunctionRig.h"
#include "ui/frmBuffer.h"

using namespace modFunc;

namespace {

using Image = std::vector<uint8_t>;

Image BufferNow() { return Image(Buffer.begin(), Buffer.end()); }

QByteArray BufferStart(int size) { return QByteArray(reinterpret_cast<const char*>(Buffer.data()), size); }

}  // namespace

// A Read as the buffer's history sees it: one step to undo, and the image the
// editor marks the edits against. Verify and Blank read nothing into the
// buffer and are no step.
class ReadHistoryTest : public QObject {
  Q_OBJECT

private slots:
  void init() {
    Buffer.fill(0x5A);
    SetReferenceImage();
    BufferHistory::Forget();
    // An edit made before the Read.
    Buffer[0x40] = 0x00;
  }

  void readIsOneStepAndTheNewReference() {
    const QByteArray chip = ChipPattern(8192);
    FunctionRig rig({"27C64", "", "", 1, 8192, 0, 0, 0}, {}, chip);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const Image before = BufferNow();
    rig.Run(Operation::Read);
    QCOMPARE(BufferStart(8192), chip);
    QCOMPARE(BufferHistory::UndoCount(), 1);
    frmBuffer* editor = rig.main->BufferEditor();
    QVERIFY(editor);
    QVERIFY(ReferenceImage == Buffer);
    QCOMPARE(editor->txtBuffer->extraSelections().size(), 0);

    rig.window->show();
    rig.Run(Operation::Verify);
    QCOMPARE(rig.window->Lines()[0], QString("Verifying ...   OK!"));
    rig.Run(Operation::Blank);
    QCOMPARE(rig.window->Lines()[0], QString("Blank Error at 0000"));
    QCOMPARE(BufferHistory::UndoCount(), 1);

    editor->EditUndo->trigger();
    QVERIFY(BufferNow() == before);
    // The edit made before the Read shows as one again.
    QVERIFY(DiffersFromReference(0x40));
    QCOMPARE(editor->txtBuffer->extraSelections().size(), 2);
    QCOMPARE(editor->lblCheckSum->text(), Hex4(DeviceRangeCheckSum(8192)));
    editor->EditRedo->trigger();
    QCOMPARE(BufferStart(8192), chip);
    QCOMPARE(editor->lblCheckSum->text(), Hex4(DeviceRangeCheckSum(8192)));
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);
  }

  void anUnfinishedReadIsAStepButNoReference() {
    const QByteArray chip = ChipPattern(8192);
    // I, V, S and five blocks are answered; the sixth 'R' is not.
    FunctionRig rig({"27C64", "", "", 1, 8192, 0, 0, 0}, {"--silent-after", "8"}, chip);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    rig.Run(Operation::Read);
    QCOMPARE(rig.answerer.TakeMessages().size(), 1);
    QCOMPARE(BufferStart(1280), chip.left(1280));
    QCOMPARE(BufferHistory::UndoCount(), 1);
    QVERIFY(DiffersFromReference(0));
    QVERIFY(!DiffersFromReference(1280));
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);
  }
};

QTEST_MAIN(ReadHistoryTest)
#include "tst_read_history.moc"

#include <QtTest/QtTest>

#include "app/modFunc.h"
#include "buffer/Buffer.h"
#include "tests/ops/FunctionRig.h"

using namespace modFunc;

// Verify: the chip against the buffer, block by block, up to the first
// difference.
class VerifyTest : public QObject {
  Q_OBJECT

private slots:
  void verify_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<QList<int>>("differences");
    QTest::addColumn<QStringList>("simOptions");
    QTest::addColumn<int>("blocksRead");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QList<int>>("progress");
    // After the opening 0, block k shows k * 100 / 8 rounded down once it has matched: 0 for block
    // 0, 12 for block 1, 87 for block 7. The 100 comes at the end.
    QTest::newRow("2048 bytes equal") << 2048 << QList<int>{} << QStringList{} << 8 << "Verifying ...   OK!"
                                      << QList<int>{0, 0, 12, 25, 37, 50, 62, 75, 87, 100};
    // 1A3 lies in block 1, so two blocks are read and block 3, with the difference at 300, is not
    // asked for.
    QTest::newRow("first difference at 1A3")
        << 2048 << QList<int>{0x1A3, 0x1A4, 0x300} << QStringList{} << 2 << "Verify Error at 01A3" << QList<int>{0, 0};
    QTest::newRow("one block") << 256 << QList<int>{} << QStringList{} << 1 << "Verifying ...   OK!"
                               << QList<int>{0, 0, 100};
    // The unanswered request counts as a block, and the closing pair is still expected after it.
    QTest::newRow("no answer to 'R'") << 2048 << QList<int>{} << QStringList{"--silent-to", "R"} << 1
                                      << "Verifying ...   Device Fault!" << QList<int>{0};
  }
  void verify() {
    QFETCH(int, size);
    QFETCH(QList<int>, differences);
    QFETCH(QStringList, simOptions);
    QFETCH(int, blocksRead);
    QFETCH(QString, line);
    QFETCH(QList<int>, progress);
    const QByteArray chip = ChipPattern(size);
    Buffer.fill(0xFF);
    std::copy(chip.begin(), chip.end(), Buffer.begin());
    // Flipping a bit makes the byte differ whatever the pattern holds there.
    for (int address : differences) Buffer[address] ^= 0x01;
    const auto bufferBefore = Buffer;
    FunctionRig rig({"27C16", "", "", 1, size, 0, 0, 0}, simOptions, chip);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    rig.Run(Operation::Verify);

    QList<QByteArray> expected{Hex("0000000456050032"), Hex("0000000653 01A03FF8C0")};
    for (int i = 0; i < blocksRead; ++i) expected << ReadFrame(i, 0x08);
    QUORVEN_COMPARE_FRAMES(rig.Frames(), expected + EndSessionFrames());
    QCOMPARE(rig.window->Lines()[0], line);
    QCOMPARE(rig.window->ProgressShown, progress);
    // A communication fault leaves OpFailed false here; a difference sets it.
    QCOMPARE(rig.window->Ops().OpFailed, line.startsWith("Verify Error"));
    const auto messages = rig.answerer.TakeMessages();
    if (line.endsWith("Fault!"))
      QCOMPARE(messages,
               (QList<ModalAnswerer::Message>{{"Device Error", "Communication Error!", QMessageBox::Critical}}));
    else
      QVERIFY(messages.isEmpty());
    QVERIFY(Buffer == bufferBefore);
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);
  }

  void readsBlockThreeWithItsAddress() {
    const QByteArray chip = ChipPattern(1024);
    std::copy(chip.begin(), chip.end(), Buffer.begin());
    FunctionRig rig({"27C08", "", "", 1, 1024, 0, 0, 0}, {}, chip);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    rig.Run(Operation::Verify);
    // Two opening frames come first, so frame 5 asks for block 3, from 0300 to 03FF.
    QCOMPARE(rig.Frames().value(5), Hex("00000006 52 03 00 03 FF 08"));
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);
  }
};

QTEST_MAIN(VerifyTest)
#include "tst_verify.moc"

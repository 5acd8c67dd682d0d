/*
 * Runs Blank against simulated 8 KiB chips and compares the frames sent, the message line, the
 * last progress shown and OpFailed with the values of each data row.
 */
#include <QtTest/QtTest>

#include "app/modFunc.h"
#include "buffer/Buffer.h"
#include "tests/ops/FunctionRig.h"

using namespace modFunc;

// Blank check: stops at the first byte that is not 0xFF and never touches
// the buffer.
class BlankTest : public QObject {
  Q_OBJECT

private slots:
  void blankCheck_data() {
    QTest::addColumn<QStringList>("stuck");
    QTest::addColumn<int>("blocksRead");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("lastProgress");
    QTest::newRow("erased") << QStringList{} << 32 << "Blank Checking ...   OK!" << 100;
    // Address 0x1234 lies in block 0x12, so blocks 0 to 0x12 are read, 0x13 in all. The failing
    // block adds no progress: the last value stays at 0x11 * 100 / 32 = 53. The second stuck byte,
    // in block 0x13, would be reached only by a run that failed to stop.
    QTest::newRow("7F at 1234") << QStringList{"--stuck", "0x1234=0x7F", "--stuck", "0x1300=0x00"} << 0x13
                                << "Blank Error at 1234" << 0x11 * 100 / 32;
    QTest::newRow("FE at 5") << QStringList{"--stuck", "5=0xFE"} << 1 << "Blank Error at 0005" << 0;
  }
  void blankCheck() {
    QFETCH(QStringList, stuck);
    QFETCH(int, blocksRead);
    QFETCH(QString, line);
    QFETCH(int, lastProgress);
    // No case puts 0x42 on the chip, so a block stored in the buffer would show.
    Buffer.fill(0x42);
    FunctionRig rig({"27C64", "", "", 1, 8192, 0, 0, 0}, stuck);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    rig.Run(Operation::Blank);

    QList<QByteArray> expected{Hex("0000000456050032"), Hex("0000000653 01A03FF8C0")};
    for (int i = 0; i < blocksRead; ++i) expected << ReadFrame(i, 0x08);
    QUORVEN_COMPARE_FRAMES(rig.Frames(), expected + EndSessionFrames());
    QCOMPARE(rig.window->Lines()[0], line);
    QCOMPARE(rig.window->ProgressShown.last(), lastProgress);
    QCOMPARE(rig.window->Ops().OpFailed, line.startsWith("Blank Error"));
    QVERIFY(std::all_of(Buffer.begin(), Buffer.end(), [](uint8_t b) { return b == 0x42; }));
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);
  }
};

QTEST_MAIN(BlankTest)
#include "tst_blank.moc"

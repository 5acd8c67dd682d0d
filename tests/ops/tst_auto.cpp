#include <QtTest/QtTest>

#include "app/modFunc.h"
#include "buffer/Buffer.h"
#include "tests/ops/FunctionRig.h"

using namespace modFunc;

namespace {

const QList<QByteArray> BlankOpening{Hex("0000000456050032"), Hex("0000000653 01A03FF8C0")};
const QList<QByteArray> EraseCode1{Hex("0000000456 0C0032"), Hex("0000000653 01A03FF900"), Hex("000000024500"),
                                   Hex("000000024500")};

void SetSequence(const QList<int>& steps) {
  AutoCount = int16_t(steps.size());
  for (int k = 0; k < steps.size(); ++k) AutoSteps[k + 1] = int16_t(steps[k]);
}

}  // namespace

// Auto: each step on its own line with its own session, stopping after a
// data failure only.
class AutoTest : public QObject {
  Q_OBJECT

private slots:
  void failingBlankStepStopsTheSequence() {
    // Erase, Blank, Program, Verify on a chip that stays non-blank; code 4
    // erases once in a sequence.
    SetSequence({1, 2, 3, 4});
    FunctionRig rig({"AT89S8253", "", "", 4, 1024, 0, 0, 0}, {"--stuck", "0x10=0x00"});
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    rig.Run(Operation::Auto);

    const QList<QByteArray> erase{Hex("0000000456 0C0041"), Hex("0000000653 018027F908"), Hex("000000024500"),
                                  Hex("000000024500")};
    const QList<QByteArray> blank{Hex("0000000456050032"), Hex("0000000653 0180 27F8C0"), ReadFrame(0, 0x04)};
    QUORVEN_COMPARE_FRAMES(rig.Frames(), erase + EndSessionFrames() + blank + EndSessionFrames());
    QCOMPARE(rig.window->Lines(), (QStringList{"Erasing ...OK", "Blank Error at 0010", "", "", "", ""}));
    QVERIFY(rig.window->Ops().OpFailed);
    QVERIFY(rig.window->cmdRun->isEnabled() && rig.window->cmdClose->isEnabled());
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);
  }

  // The erase that ends with further progress bytes leaves none of them in
  // the port, so the Blank check after it reads its blocks in step.
  void blankAfterEraseWithProgressBytesReadsInStep() {
    SetSequence({1, 2});
    FunctionRig rig({"93C66", "", "", 31, 512, 0, 0, 0});
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    rig.Run(Operation::Auto);
    QCOMPARE(rig.window->Lines(), (QStringList{"Erasing ...OK", "Blank Checking ...   OK!", "", "", "", ""}));
    QVERIFY(!rig.window->Ops().OpFailed);
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);
  }

  // On a chip that can only clear bits until it is erased, a Program over
  // old contents is caught by the Verify after it; with the Erase first the
  // same sequence passes.
  void programOverOldContentsFailsVerify_data() {
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("without Erase") << QList<int>{3, 4}
                                   << QStringList{"Programming ...   OK!", "Verify Error at 0000", "", "", "", ""};
    QTest::newRow("with Erase") << QList<int>{1, 3, 4}
                                << QStringList{"Erasing ...OK", "Programming ...   OK!", "Verifying ...   OK!", "",
                                               "", ""};
  }
  void programOverOldContentsFailsVerify() {
    QFETCH(QList<int>, steps);
    QFETCH(QStringList, lines);
    SetSequence(steps);
    const DeviceInfo chip{"AT28C16", "", "", 1, 2048, 0, 0, 0};
    FunctionRig rig(chip, {"--flash"}, QByteArray(chip.Size, char(0x0F)));
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const QByteArray image = ChipPattern(chip.Size);
    std::copy_n(image.begin(), chip.Size, Buffer.begin());
    rig.Run(Operation::Auto);
    QCOMPARE(rig.window->Lines(), lines);
    QCOMPARE(rig.window->Ops().OpFailed, steps.size() == 2);
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);
  }

  void eightStepsShareTheLastLine() {
    Buffer.fill(0xFF);
    // Blank, Verify in turn, then an Erase, a run that stays apart on line 5.
    SetSequence({2, 4, 2, 4, 2, 4, 2, 1});
    FunctionRig rig({"chip", "", "", 1, 256, 0, 0, 0});
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    rig.Run(Operation::Auto);

    const QString blank = "Blank Checking ...   OK!", verify = "Verifying ...   OK!";
    QCOMPARE(rig.window->Lines(), (QStringList{blank, verify, blank, verify, blank, "Erasing ...OK"}));
    QStringList onLastLine = rig.window->MsgsShown.filter(QRegularExpression("^5:"));
    QCOMPARE(onLastLine, (QStringList{"5:Verifying ...", "5:" + verify, "5:Blank Checking ...", "5:" + blank,
                                      "5:Erasing ...", "5:Erasing ...OK"}));
    QList<QByteArray> expected;
    for (int step = 0; step < 7; ++step) expected += BlankOpening + QList<QByteArray>{ReadFrame(0, 0x08)} + EndSessionFrames();
    QUORVEN_COMPARE_FRAMES(rig.Frames(), expected + EraseCode1 + EndSessionFrames());
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);
  }

  void sequencesThatRunOn_data() {
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<QStringList>("simOptions");
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("messages");
    const QList<QByteArray> end = EndSessionFrames();
    QTest::newRow("empty: sends nothing") << QList<int>{} << QStringList{} << QList<QByteArray>{}
                                          << QStringList{"", "", "", "", "", ""} << 0;
    // Every 'R' goes unanswered; each step still closes its session.
    QTest::newRow("communication failures do not stop it")
        << QList<int>{4, 2} << QStringList{"--silent-to", "R"}
        << (BlankOpening + QList<QByteArray>{ReadFrame(0, 0x08)} + end + BlankOpening +
            QList<QByteArray>{ReadFrame(0, 0x08)} + end)
        << QStringList{"Verifying ...   Device Fault!", "Blank Checking ...   Device Fault!", "", "", "", ""} << 2;
    QTest::newRow("an unknown code takes its line")
        << QList<int>{9, 2} << QStringList{}
        << (end + BlankOpening + QList<QByteArray>{ReadFrame(0, 0x08)} + end)
        << QStringList{"", "Blank Checking ...   OK!", "", "", "", ""} << 0;
  }
  void sequencesThatRunOn() {
    QFETCH(QList<int>, steps);
    QFETCH(QStringList, simOptions);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(QStringList, lines);
    QFETCH(int, messages);
    Buffer.fill(0xFF);
    SetSequence(steps);
    FunctionRig rig({"chip", "", "", 1, 256, 0, 0, 0}, simOptions);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    for (QLabel* line : rig.window->lblMsg) line->setText("left over");
    rig.Run(Operation::Auto);

    QUORVEN_COMPARE_FRAMES(rig.Frames(), frames);
    QCOMPARE(rig.window->Lines(), lines);
    QCOMPARE(rig.answerer.TakeMessages().size(), messages);
    QVERIFY(!rig.window->Ops().OpFailed);
    QVERIFY(rig.window->cmdRun->isEnabled() && rig.window->cmdClose->isEnabled());
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);
  }

  // The time label estimates the whole sequence: half-way through the first
  // of four like steps, about seven halves of a step are left, not one half.
  void timeLeftCoversTheWholeSequence() {
    Buffer.fill(0xFF);
    SetSequence({2, 2, 2, 2});
    FunctionRig rig({"chip", "", "", 1, 4096, 0, 0, 0}, {"--baud", "115200"});
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    rig.Run(Operation::Auto);
    QCOMPARE(rig.window->Lines().mid(0, 4), QStringList(4, "Blank Checking ...   OK!"));
    const QList<int>& progress = rig.window->ProgressShown;
    const QStringList& times = rig.window->TimesShown;
    const int half = int(progress.indexOf(50));
    QVERIFY2(half > 0, "no 50% in the first step");
    const QRegularExpression left("about (\\d+):(\\d\\d) left$");
    const QRegularExpressionMatch m = left.match(times[half]);
    QVERIFY2(m.hasMatch(), qPrintable(times[half]));
    const int seconds = m.captured(1).toInt() * 60 + m.captured(2).toInt();
    // A step takes about a second here (16 blocks at 115200 baud, and the
    // session's pauses): what is left of the first alone would read 0:01.
    QVERIFY2(seconds >= 2, qPrintable(times[half]));
    QVERIFY2(rig.RunMs() / 1000 + 1 >= seconds,
             qPrintable(QString("%1 for a run of %2 ms").arg(times[half]).arg(rig.RunMs())));
  }
};

QTEST_MAIN(AutoTest)
#include "tst_auto.moc"

#include <QCheckBox>
#include <QtTest/QtTest>

#include "app/modFunc.h"
#include "buffer/Buffer.h"
#include "tests/ops/FunctionRig.h"

using namespace modFunc;

namespace {

struct SkipCase {
  int16_t algorithm = 1;
  int32_t size = 0;
  int16_t pageSize = 0;
  int blockBytes = 256;
  // Blocks whose image is all FF; the rest carry the pattern.
  QList<int> blank;
  // One byte that is not FF, by address, in a block otherwise blank.
  int loneByte = -1;
};

// Frames per block of the loop, after the opening 'V' and setup command.
constexpr int OpeningFrames = 2;

void FillImage(const SkipCase& c) {
  Buffer.fill(0xFF);
  const QByteArray pattern = ChipPattern(c.size);
  std::copy(pattern.begin(), pattern.end(), Buffer.begin());
  for (int block : c.blank) std::fill_n(Buffer.begin() + block * c.blockBytes, c.blockBytes, 0xFF);
  if (c.loneByte >= 0) Buffer[size_t(c.loneByte)] = 0x00;
}

struct ProgramRun {
  QList<QByteArray> frames;
  QStringList lines;
  QList<int> progress;
  QByteArray chip;
  int skipped = 0;
  bool failed = false;
};

ProgramRun RunProgram(const SkipCase& c, bool skip) {
  FillImage(c);
  FunctionRig rig({"chip", "", "", c.algorithm, c.size, c.pageSize, 0, 0});
  ProgramRun run;
  if (!rig.Failure().isEmpty()) {
    run.lines << rig.Failure();
    return run;
  }
  rig.window->chkSkipBlank->setChecked(skip);
  rig.Run(Operation::Program);
  run.frames = rig.Frames();
  run.lines = rig.window->Lines();
  run.progress = rig.window->ProgressShown;
  run.chip = rig.sim.ChipImage();
  run.skipped = rig.window->Ops().BlocksSkipped();
  run.failed = rig.window->Ops().OpFailed;
  if (!rig.answerer.TakeMessages().isEmpty()) run.lines << "a message box";
  return run;
}

}  // namespace

Q_DECLARE_METATYPE(SkipCase)

// Program with "Skip blank blocks": the blocks of the image that are all FF
// are left out, 'D' and 'W' alike, and every other frame is the one a full
// Program sends. Verify still reads the whole chip.
class SkipBlankTest : public QObject {
  Q_OBJECT

private slots:
  void skipsBlankBlocks_data() {
    QTest::addColumn<SkipCase>("c");
    QTest::newRow("256-byte blocks, first, middle and last blank") << SkipCase{1, 2048, 0, 256, {0, 3, 4, 7}, -1};
    QTest::newRow("one byte that is not FF keeps its block") << SkipCase{30, 1024, 0, 256, {1, 2}, 0x2FF};
    QTest::newRow("pages of 64") << SkipCase{20, 1024, 64, 64, {1, 2, 15}, -1};
    QTest::newRow("nothing blank") << SkipCase{1, 1024, 0, 256, {}, -1};
    QTest::newRow("everything blank") << SkipCase{1, 1024, 0, 256, {0, 1, 2, 3}, -1};
  }
  void skipsBlankBlocks() {
    QFETCH(SkipCase, c);
    const ProgramRun full = RunProgram(c, false);
    const ProgramRun skipping = RunProgram(c, true);
    QCOMPARE(full.skipped, 0);

    QList<QByteArray> expected = full.frames;
    int left = 0;
    for (int block : c.blank) {
      if (block * c.blockBytes <= c.loneByte && c.loneByte < (block + 1) * c.blockBytes) continue;
      // A block is one 'D' and one 'W'.
      expected.remove(OpeningFrames + 2 * (block - left), 2);
      ++left;
    }
    QUORVEN_COMPARE_FRAMES(skipping.frames, expected);
    QCOMPARE(skipping.skipped, left);
    QCOMPARE(skipping.lines, (QStringList{"Programming ...   OK!", "", "", "", "", ""}));
    QCOMPARE(skipping.lines, full.lines);
    QCOMPARE(skipping.progress, full.progress);
    QVERIFY(!skipping.failed);
    // The unit started erased, so the chip ends up holding the image.
    QCOMPARE(skipping.chip.left(c.size), QByteArray(reinterpret_cast<const char*>(Buffer.data()), c.size));
  }

  // A chip that was not erased keeps what a skipped block held, and Verify,
  // which reads everything, says where.
  void nonBlankSkippedBlockFailsVerify() {
    const SkipCase c{1, 1024, 0, 256, {2}, -1};
    FillImage(c);
    QByteArray chip(c.size, char(0xFF));
    chip[0x234] = 0x55;
    FunctionRig rig({"chip", "", "", c.algorithm, c.size, 0, 0, 0}, {}, chip);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    rig.window->chkSkipBlank->setChecked(true);
    rig.Run(Operation::Program);
    QCOMPARE(rig.window->Lines().first(), QString("Programming ...   OK!"));
    QCOMPARE(rig.window->Ops().BlocksSkipped(), 1);
    rig.Run(Operation::Verify);
    QCOMPARE(rig.window->Lines().first(), QString("Verify Error at 0234"));
    QVERIFY(rig.window->Ops().OpFailed);
    QUORVEN_ASSERT_NO_MODAL_LEFT(rig.answerer);
  }

  // Off in a new program; once ticked, every function window opens ticked
  // until it is cleared again.
  void choiceIsKept() {
    FunctionRig rig({"chip", "", "", 1, 1024, 0, 0, 0});
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    QVERIFY(!rig.window->chkSkipBlank->isChecked());
    QVERIFY(!rig.window->Ops().SkipBlankBlocks);
    rig.window->chkSkipBlank->setChecked(true);
    QVERIFY(rig.window->Ops().SkipBlankBlocks);
    QVERIFY(rig.main->Recent().SkipBlankBlocks());
    {
      RecordingFunction again(rig.main.get());
      QVERIFY(again.chkSkipBlank->isChecked());
      QVERIFY(again.Ops().SkipBlankBlocks);
      again.chkSkipBlank->setChecked(false);
    }
    QVERIFY(!rig.main->Recent().SkipBlankBlocks());
  }
};

QTEST_MAIN(SkipBlankTest)
#include "tst_skip_blank.moc"

/*
 * Programs a small image into a larger chip with --skip-blank and counts the data frames the
 * simulated unit received. That count is compared with the number the program reports, so a block
 * that is reported as skipped but sent anyway is noticed. A command that does not program must
 * refuse the option.
 */
#include <QtTest/QtTest>

#include "tests/cli/CliRig.h"
#include "tests/ops/FunctionRig.h"

namespace {

// 4096 bytes make sixteen blocks of 256, which is where four sent and twelve skipped come from.
const DeviceInfo Chip4KiB{"27C32", "", "", 1, 4096, 0, 0, 0};

// 1 KiB that is nowhere FF: the first four blocks are sent, twelve are blank.
QByteArray SmallImage() { return ChipPattern(1024); }

int DataFrames(const QList<QByteArray>& frames) {
  int count = 0;
  // The size is tested first because a frame of four bytes or fewer has no letter at offset 4.
  for (const QByteArray& frame : frames) count += frame.size() > 4 && frame[4] == 'D';
  return count;
}

}  // namespace

// quorven-cli --skip-blank: Program, alone or as an Auto step, leaves out
// the blank blocks and says how many after the operation's own line.
class CliSkipBlankTest : public QObject {
  Q_OBJECT

private slots:
  void program() {
    CliRig rig(Chip4KiB);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const QString image = rig.WriteFile("small.bin", SmallImage());
    const CliRig::Result result = rig.Run({"program", "--skip-blank", image});
    QVERIFY2(result.exitCode == 0, qPrintable(result.Describe()));
    QCOMPARE(result.OutLines(), (QStringList{"Programming ...   OK!", "Blank blocks skipped: 12"}));
    QCOMPARE(DataFrames(rig.FramesAfterIdentify()), 4);
    // No frame carried the last 3072 bytes, so their FF has to be what the chip held already.
    QCOMPARE(rig.sim.ChipImage().left(4096), SmallImage() + QByteArray(3072, char(0xFF)));
  }

  void autoSequence() {
    // The chip starts full of data, so Erase has to come before Program; otherwise the skipped
    // blocks would keep their old bytes.
    CliRig rig(Chip4KiB, {}, ChipPattern(4096), {1, 3, 4});
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const QString image = rig.WriteFile("small.bin", SmallImage());
    const CliRig::Result result = rig.Run({"auto", "--skip-blank", image});
    QVERIFY2(result.exitCode == 0, qPrintable(result.Describe()));
    QCOMPARE(result.OutLines(), (QStringList{"Erasing ...OK", "Programming ...   OK!", "Verifying ...   OK!",
                                             "Blank blocks skipped: 12"}));
    QCOMPARE(DataFrames(rig.FramesAfterIdentify()), 4);
  }

  void onlyWhereProgramRuns() {
    CliRig rig(Chip4KiB);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const QString image = rig.WriteFile("small.bin", SmallImage());
    const CliRig::Result result = rig.Run({"verify", "--skip-blank", image});
    QVERIFY2(result.exitCode == 3, qPrintable(result.Describe()));
    QVERIFY2(result.err.contains("--skip-blank"), qPrintable(result.Describe()));
    // The refusal comes before any frame beyond identifying the unit.
    QVERIFY(rig.FramesAfterIdentify().isEmpty());
  }
};

QTEST_GUILESS_MAIN(CliSkipBlankTest)
#include "tst_cli_skip_blank.moc"

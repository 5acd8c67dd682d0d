/*
 * Plays each row of the shared contract twice, first through the function window in this process
 * and then through the command-line program, and compares frames and message lines. Both sides get
 * a fresh rig with the same device, chip content, image and Auto steps. The window takes its input
 * from global state, which is therefore set anew for each row.
 */
#include <QtTest/QtTest>

#include "app/modFunc.h"
#include "buffer/Buffer.h"
#include "files/FileLoad.h"
#include "link/Frames.h"
#include "ops/OperationTable.h"
#include "tests/cli/CliRig.h"
#include "tests/ops/FunctionRig.h"
#include "tests/support/FrontEndContract.h"

using namespace modFunc;

namespace {

// The index serves both sides: the window's rig runs it, and the command line takes its verb from
// the same entry.
int ListIndex(Operation operation) {
  for (int i = 0; i < int(Operations().size()); ++i)
    if (Operations()[i].operation == operation) return i;
  return -1;
}

bool LoadsImage(Operation op) { return op == Operation::Program || op == Operation::Verify || op == Operation::Auto; }

QStringList NonEmpty(const QStringList& lines) {
  QStringList shown;
  for (const QString& line : lines)
    if (!line.isEmpty()) shown << line;
  return shown;
}

}  // namespace

// The command line and the function window are two front ends on one set of
// operations: for every row of the shared contract they send the same frames
// and end with the same message lines.
class CliFramesTest : public QObject {
  Q_OBJECT

private slots:
  void sameFramesAsTheFunctionWindow_data() {
    QTest::addColumn<int>("row");
    for (int i = 0; i < FrontEndContract().size(); ++i) QTest::newRow(qPrintable(FrontEndContract()[i].name)) << i;
  }
  void sameFramesAsTheFunctionWindow() {
    QFETCH(int, row);
    const ContractCase& c = FrontEndContract()[row];
    const QByteArray chip = c.patternChip ? ChipPattern(c.device.Size) : QByteArray();
    const int index = ListIndex(c.operation);
    QVERIFY(index >= 0);

    QTemporaryDir images;
    const QString image = images.filePath("image.bin");
    QFile file(image);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ChipPattern(c.device.Size));
    file.close();

    QList<QByteArray> windowFrames;
    QStringList windowLines;
    {
      // AutoSteps is filled from index 1: steps {3, 4} give AutoCount 2, AutoSteps[1] = 3 and
      // AutoSteps[2] = 4.
      AutoCount = int16_t(c.autoSteps.size());
      for (int k = 0; k < c.autoSteps.size(); ++k) AutoSteps[k + 1] = int16_t(c.autoSteps[k]);
      // The buffer outlives a row, so an earlier image must not remain in it.
      ClearBuffer();
      if (LoadsImage(c.operation)) QVERIFY(!LoadFileIntoBuffer(image, FileFormat::Binary, 0, 0));
      FunctionRig rig(c.device, {}, chip);
      QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
      rig.Run(index);
      // Copied out because the rig ends with this block.
      windowFrames = rig.Frames();
      windowLines = NonEmpty(rig.window->Lines());
      QVERIFY2(rig.answerer.Leftovers().isEmpty(), "no row of the contract shows a message box");
    }

    CliRig cli(c.device, {}, chip, c.autoSteps);
    QVERIFY2(cli.Failure().isEmpty(), qPrintable(cli.Failure()));
    QStringList args{Operations()[index].verb};
    if (c.operation == Operation::Read) args << "chip.bin";
    if (LoadsImage(c.operation)) args << image;
    const CliRig::Result result = cli.Run(args);
    // Failing rows may pass here; their message lines are compared below.
    QVERIFY2(result.exitCode >= 0, qPrintable(result.Describe()));

    const QList<QByteArray> all = cli.sim.Frames();
    QVERIFY(!all.isEmpty());
    QCOMPARE(all.first(), IdentifyFrame());
    // The command line identifies the unit first, a frame the window's list does not hold.
    QUORVEN_COMPARE_FRAMES(cli.FramesAfterIdentify(), windowFrames);
    QCOMPARE(result.OutLines(), windowLines);
  }
};

QTEST_MAIN(CliFramesTest)
#include "tst_cli_frames.moc"

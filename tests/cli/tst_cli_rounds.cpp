#include <QtTest/QtTest>

#include "app/DeviceInfo.h"
#include "link/Frames.h"
#include "tests/cli/CliFixtures.h"
#include "tests/cli/CliRig.h"
#include "tests/cli/StationRig.h"
#include "tests/cli/Terminal.h"
#include "tests/ops/FunctionRig.h"

namespace {

const QByteArray ChipPrompt = "Insert the next chip and press Enter (q to quit)";

int Detections(const SimUnit& unit) { return int(unit.Frames().count(modFunc::IdentifyFrame())); }

}  // namespace

// Rounds of --repeat: only what is typed once the prompt shows answers it,
// and what a unit sends between two chips is that unit's fault, not lost.
class CliRoundsTest : public QObject {
  Q_OBJECT

private slots:
  void enterTypedWhileARoundRunsAnswersNoPrompt_data() {
    QTest::addColumn<bool>("station");
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<int>("rounds");
    QTest::newRow("program at a terminal") << false << true << 1;
    // From a pipe each line answers one prompt, however early it came.
    QTest::newRow("program from a pipe") << false << false << 3;
    QTest::newRow("station at a terminal") << true << true << 1;
  }
  void enterTypedWhileARoundRunsAnswersNoPrompt() {
    QFETCH(bool, station);
    QFETCH(bool, terminal);
    QFETCH(int, rounds);
    // Slow writes, so that the round is still running when Enter is typed.
    CliRig rig(Code1, {"--delay", "W:50"});
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const QString image = rig.WriteFile("image.bin", ChipPattern(Code1.Size));
    Terminal keyboard;
    QProcess cli;
    cli.setWorkingDirectory(rig.Folder());
    if (terminal) {
      QVERIFY2(!keyboard.Device().isEmpty(), "no pseudo-terminal");
      cli.setStandardInputFile(keyboard.Device());
    }
    cli.start(QUORVEN_CLI_PATH, station ? QStringList{"station", "--port", rig.sim.LinkPath(), "--repeat", "program", image}
                                        : QStringList{"--port", rig.sim.LinkPath(), "--repeat", "program", image});
    QVERIFY(cli.waitForStarted(5000));
    const auto type = [&](const QByteArray& keys) { return terminal ? keyboard.Type(keys) : cli.write(keys) == keys.size(); };

    // Into the writes of the first round.
    QVERIFY(WaitFor([&] { return rig.sim.LogLines().size() >= 5; }, 20000));
    QVERIFY(type("\n\n"));
    QByteArray err;
    QVERIFY2(station ? WaitForRoundPrompt(cli, err, 1) : WaitForStderr(cli, err, ChipPrompt, 1), err.constData());
    QVERIFY(type("q\n"));
    const CliRig::Result result = FinishedResult(cli, 60000);
    err += result.err;
    QVERIFY2(result.exitCode == 0, qPrintable(result.Describe()));
    QCOMPARE(int(err.count(station ? "Replace the chips and press Enter" : ChipPrompt)), rounds);
    QCOMPARE(Detections(rig.sim), rounds);
  }

  // A byte 200 ms after the closing 'S' comes once the first chip's outcome
  // is told: the second chip does not start, and says why; the third does.
  void aByteBetweenTwoChipsFailsTheNextOne() {
    CliRig rig(Code1, {"--stray", "S1:200"});
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const QString image = rig.WriteFile("image.bin", ChipPattern(Code1.Size));
    QProcess& cli = rig.Start({"program", image, "--repeat"});
    QByteArray err;
    for (int chip = 1; chip <= 3; ++chip) {
      QVERIFY2(WaitForStderr(cli, err, ChipPrompt, chip), err.constData());
      if (chip == 1) QCOMPARE(Detections(rig.sim), 1);
      cli.write(chip < 3 ? "\n" : "q\n");
    }
    const CliRig::Result result = FinishedResult(cli, 20000);
    err += result.err;
    QVERIFY2(result.exitCode == 2, qPrintable(result.Describe()));
    QCOMPARE(result.OutLines(), (QStringList{"Programming ...   OK!", "Chip 1: passed. Passed 1, failed 0.",
                                             "Chip 2: communication failure. Passed 1, failed 1.",
                                             "Programming ...   OK!", "Chip 3: passed. Passed 2, failed 1."}));
    QVERIFY2(err.contains("The programmer sent bytes that no command asked for after the last chip had ended;"
                          " this chip was not started."),
             err.constData());
    // Nothing went to the second chip.
    QCOMPARE(Detections(rig.sim), 2);
  }
};

QTEST_MAIN(CliRoundsTest)
#include "tst_cli_rounds.moc"

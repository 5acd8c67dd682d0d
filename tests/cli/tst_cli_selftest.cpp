#include <QRegularExpression>
#include <QtTest/QtTest>

#include "tests/cli/CliRig.h"

namespace {

// The step lines, without the times, which only the unit's pace decides.
QStringList StepVerdicts(const CliRig::Result& result) {
  QStringList verdicts;
  const QRegularExpression timed(R"(^(\w+): (.*) in \d+\.\d{3} s; the line allows \d+\.\d{3} s \(\d+\.\d\d\)$)");
  for (const QString& line : result.OutLines()) {
    if (const auto m = timed.match(line); m.hasMatch())
      verdicts << m.captured(1) + ": " + m.captured(2);
    else if (line.contains(": not offered") || line.contains(": skipped"))
      verdicts << line;
  }
  return verdicts;
}

// The run's last line on standard output, its one verdict.
QString Verdict(const CliRig::Result& result) {
  const QStringList lines = result.OutLines();
  const int verdicts = int(lines.filter(QRegularExpression("^Self-test ")).size());
  return verdicts == 1 && !lines.isEmpty() ? lines.last() : QString("%1 verdict lines").arg(verdicts);
}

int FramesOf(const QList<QByteArray>& frames, char letter) {
  int count = 0;
  for (const QByteArray& frame : frames) count += frame.size() > 4 && frame[4] == letter;
  return count;
}

}  // namespace

// quorven-cli selftest against the simulated unit: every step on a chip
// that works, the steps a device without Erase leaves out, the first
// failing step ending the run, and no run at all without --erase-ok. The
// last line is always the one verdict.
class CliSelfTestTest : public QObject {
  Q_OBJECT

private slots:
  void refusedWithoutEraseOk() {
    CliRig rig({"27C64", "", "", 1, 8192, 0, 0, 0});
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const CliRig::Result result = rig.Run({"selftest"});
    QCOMPARE(result.exitCode, 3);
    QVERIFY2(result.err.contains("--erase-ok"), qPrintable(result.Describe()));
    QVERIFY(rig.sim.Frames().isEmpty());
  }

  void everyStepPasses() {
    CliRig rig({"27C64", "", "", 1, 8192, 0, 0, 0}, {}, QByteArray(8192, 0x5A));
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const CliRig::Result result = rig.Run({"selftest", "--erase-ok"});
    QVERIFY2(result.exitCode == 0, qPrintable(result.Describe()));
    QCOMPARE(StepVerdicts(result), (QStringList{"Erase: passed", "Blank: passed", "Program: passed",
                                                "Verify: passed", "Read: passed"}));
    QCOMPARE(Verdict(result), QString("Self-test passed."));
    const QList<QByteArray> frames = rig.FramesAfterIdentify();
    QCOMPARE(FramesOf(frames, 'D'), 32);
    // Blank check, Verify and Read each read every block.
    QCOMPARE(FramesOf(frames, 'R'), 3 * 32);
    // The random image reached the chip, and it is not the erased one.
    const QByteArray chip = rig.sim.ChipImage().left(8192);
    QVERIFY(chip != QByteArray(8192, char(0xFF)));
  }

  void deviceWithoutErase() {
    CliRig rig({"24C08", "", "", 20, 1024, 16, 0, 0});
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const CliRig::Result result = rig.Run({"selftest", "--erase-ok"});
    QVERIFY2(result.exitCode == 0, qPrintable(result.Describe()));
    QCOMPARE(StepVerdicts(result),
             (QStringList{"Erase: not offered by this device", "Blank: skipped, the device has no Erase",
                          "Program: passed", "Verify: passed", "Read: passed"}));
    QCOMPARE(Verdict(result), QString("Self-test passed."));
  }

  void firstFailureEndsIt() {
    CliRig rig({"27C64", "", "", 1, 8192, 0, 0, 0}, {"--stuck", "0x1234=0x00"});
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const CliRig::Result result = rig.Run({"selftest", "--erase-ok"});
    QCOMPARE(result.exitCode, 1);
    const QStringList verdicts = StepVerdicts(result);
    QCOMPARE(verdicts.size(), 2);
    QCOMPARE(verdicts[0], QString("Erase: passed"));
    QCOMPARE(verdicts[1], QString("Blank: FAILED"));
    QCOMPARE(Verdict(result), QString("Self-test failed: Blank"));
  }

  void noProgrammer() {
    CliRig rig({"27C64", "", "", 1, 8192, 0, 0, 0});
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const CliRig::Result result = rig.Run({"--port", "/nonexistent/ttyQUORVEN", "selftest", "--erase-ok"});
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains("/nonexistent/ttyQUORVEN"), qPrintable(result.Describe()));
    QCOMPARE(Verdict(result), QString("Self-test failed: finding the programmer"));
  }
};

QTEST_GUILESS_MAIN(CliSelfTestTest)
#include "tst_cli_selftest.moc"

/*
 * Checks the text a station shows while it runs and when it ends. The first test runs one unit
 * with its error output on a pseudo-terminal or with both outputs captured, and compares the
 * unit's last line byte for byte. The second drives two rounds through the prompt on standard
 * error, then reads the log lines and the closing table from standard output. Failures are
 * provoked with a simulated write error at a fixed address, so the wording of each verdict is
 * known beforehand.
 */
#include <QtTest/QtTest>

#include "app/DeviceInfo.h"
#include "tests/cli/CliFixtures.h"
#include "tests/cli/CliRig.h"
#include "tests/cli/StationRig.h"
#include "tests/cli/Terminal.h"
#include "tests/ops/FunctionRig.h"

namespace {

// The first field is the address in hex, the second the width in bytes and the third the first
// number. A fresh folder has no next.txt, so each run starts at 1000 and the expected lines can
// name that number.
const QStringList SerialArguments{"--serial", "7F0:2:1000", "--serial-file", "next.txt"};

// The unit's line as last drawn on the terminal, its clock read as 0:00.
QByteArray LastDrawnLine(const QByteArray& shown, const QByteArray& unit) {
  // A terminal line is redrawn many times, each time after a carriage return. Searching from the
  // end skips the earlier drawings, and the two spaces keep a longer unit name from matching.
  const qsizetype from = shown.lastIndexOf("\r" + unit + "  ");
  const qsizetype to = shown.indexOf("\033[K\n", from);
  // An empty result makes the caller's comparison fail visibly when the line was never drawn or
  // never finished.
  if (from < 0 || to < 0) return {};
  // The 4 covers the closing sequence itself: escape, bracket, K and newline. The running time
  // differs from run to run, so 0:01 and 0:12 both become 0:00 before comparing.
  return QString::fromLocal8Bit(shown.mid(from, to + 4 - from))
      .replace(QRegularExpression("\\d+:\\d\\d"), "0:00")
      .toLocal8Bit();
}

}  // namespace

// What an operator reads of a station: each unit's verdict, plain or in
// colour, the round on every line of a log, the tally at the prompt and
// the yield in the closing table.
class StationDisplayTest : public QObject {
  Q_OBJECT

private slots:
  void aUnitsLineEndsInItsVerdict_data() {
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<QString>("noColor");
    QTest::addColumn<QString>("term");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QByteArray>("line");
    // 1;32 is bold green and 1;31 bold red, with 0 setting the colour back. Only the verdict word
    // is coloured; the carriage return and the erase to the end of the line belong to the
    // redrawing and stay in the plain variants too.
    const QByteArray pass = "\runitA   0:00  serial 1000  \033[1;32mPASS\033[0m\033[K\n";
    const QByteArray fail = "\runitA   0:00  serial 1000  \033[1;31mFAIL\033[0m  Programming at 0100  chip failure\033[K\n";
    const QByteArray plainPass = "\runitA   0:00  serial 1000  PASS\033[K\n";
    const QByteArray plainFail = "\runitA   0:00  serial 1000  FAIL  Programming at 0100  chip failure\033[K\n";
    QTest::newRow("terminal, passed") << true << "" << "xterm" << false << pass;
    QTest::newRow("terminal, failed") << true << "" << "xterm" << true << fail;
    QTest::newRow("terminal, NO_COLOR, passed") << true << "1" << "xterm" << false << plainPass;
    QTest::newRow("terminal, NO_COLOR, failed") << true << "1" << "xterm" << true << plainFail;
    // A dumb terminal loses the colour but is still redrawn in place, so it shares the line
    // expected under NO_COLOR.
    QTest::newRow("dumb terminal, failed") << true << "" << "dumb" << true << plainFail;
    // A pipe gets no clock and no redrawing. Its line carries the round instead, since a log has
    // no heading above it to tell the rounds apart.
    QTest::newRow("pipe, passed") << false << "" << "xterm" << false << QByteArray("round 1  unitA  serial 1000  PASS\n");
    QTest::newRow("pipe, NO_COLOR, failed")
        << false << "1" << "xterm" << true << QByteArray("round 1  unitA  serial 1000  FAIL  Programming at 0100  chip failure\n");
    QTest::newRow("pipe, failed")
        << false << "" << "xterm" << true << QByteArray("round 1  unitA  serial 1000  FAIL  Programming at 0100  chip failure\n");
  }
  void aUnitsLineEndsInItsVerdict() {
    QFETCH(bool, terminal);
    QFETCH(QString, noColor);
    QFETCH(QString, term);
    QFETCH(bool, fails);
    QFETCH(QByteArray, line);
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    // The simulated write error at 0x100 is what the failing lines show as "Programming at 0100".
    StationRig station(rig, {fails ? QStringList{"--w-error", "0x100"} : QStringList{}});
    QVERIFY2(station.Failure().isEmpty(), qPrintable(station.Failure()));
    const QString image = rig.WriteFile("image.bin", ChipPattern(Code1.Size));
    rig.environment.insert("TERM", term);
    // The variable is removed and not just left alone, because one set in the tester's own
    // environment would turn the colour rows plain.
    if (noColor.isEmpty())
      rig.environment.remove("NO_COLOR");
    else
      rig.environment.insert("NO_COLOR", noColor);
    Terminal screen;
    QProcess cli;
    cli.setProcessEnvironment(rig.environment);
    cli.setWorkingDirectory(rig.Folder());
    if (terminal) {
      QVERIFY2(!screen.Device().isEmpty(), "no pseudo-terminal");
      // Only standard error goes to the terminal. Standard output stays a pipe, so the result can
      // still be read from it. The redirection must be set before the process starts.
      cli.setStandardErrorFile(screen.Device());
    }
    cli.start(QUORVEN_CLI_PATH, QStringList{"station"} + station.PortArguments() +
                                    QStringList{"--no-history", "program", image} + SerialArguments);
    const CliRig::Result result = FinishedResult(cli, 30000);
    // A chip failure ends the station with 1, unlike the 2 of a unit that cannot be reached.
    QVERIFY2(result.exitCode == (fails ? 1 : 0), qPrintable(result.Describe()));
    if (terminal) {
      const QByteArray shown = screen.Output();
      QVERIFY2(shown.startsWith("Round 1\n"), shown.constData());
      QCOMPARE(LastDrawnLine(shown, "unitA"), line);
    } else {
      // The newline in front makes sure that the verdict begins a line of its own and is not the
      // tail of a longer one.
      QVERIFY2(result.out.contains("\n" + line), result.out.constData());
      // One escape byte anywhere in the output would spoil a log file, so the whole output is
      // searched and not just the verdict's line.
      QVERIFY2(!result.out.contains('\033'), result.out.constData());
    }
  }

  // A unit whose port is gone is left out of the chips and the yield.
  void roundsAndTallyNameWhatWasMade() {
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    StationRig station(rig, {{}, {"--w-error", "0x100"}, {}});
    QVERIFY2(station.Failure().isEmpty(), qPrintable(station.Failure()));
    QVERIFY(QFile::remove(station.Port(2)));
    const QString image = rig.WriteFile("image.bin", ChipPattern(Code1.Size));
    QProcess& cli = rig.Start(QStringList{"station"} + station.PortArguments() +
                              QStringList{"--no-history", "--repeat", "program", image});
    QByteArray err;
    QVERIFY2(WaitForRoundPrompt(cli, err, 1), err.constData());
    // Unit C made no chip, so the tally names 2 chips and not 3: one passed of two is 50.0 %.
    QVERIFY2(err.endsWith("After round 1: 2 chips, 1 passed, 1 failed, yield 50.0 %\n"
                          "Replace the chips and press Enter (q to quit) "),
             err.constData());
    cli.write("\n");
    QVERIFY2(WaitForRoundPrompt(cli, err, 2), err.constData());
    // The tally runs on over the rounds: two more chips make 4, of which unit A passed 2 and unit
    // B failed 2.
    QVERIFY2(err.endsWith("After round 2: 4 chips, 2 passed, 2 failed, yield 50.0 %\n"
                          "Replace the chips and press Enter (q to quit) "),
             err.constData());
    cli.write("q\n");
    const CliRig::Result result = FinishedResult(cli, 30000);
    // Unit B's chip failure alone would give 1; the missing port of unit C outweighs it.
    QVERIFY2(result.exitCode == 2, qPrintable(result.Describe()));

    const QStringList lines = result.OutLines();
    const qsizetype table = lines.indexOf(QRegularExpression("^unit +chips +passed +failed +yield % +result$"));
    // The index must be above 0, as the lines of the rounds come before the table. At 0 the loop
    // below would have nothing to check and pass.
    QVERIFY2(table > 0, qPrintable(result.Describe()));
    for (const QString& line : lines.mid(0, table))
      QVERIFY2(QRegularExpression("^round [12]  unit[ABC]  ").match(line).hasMatch(), qPrintable(line));
    // Each line as it was, after the round.
    for (int round : {1, 2}) {
      const QString prefix = QString("round %1  ").arg(round);
      QVERIFY2(lines.contains(prefix + "unitA  chip 1: succeeded"), qPrintable(result.Describe()));
      QVERIFY2(lines.contains(prefix + "unitB  chip 1: chip failure"), qPrintable(result.Describe()));
      QVERIFY2(lines.contains(prefix + "unitC  chip 1: not started"), qPrintable(result.Describe()));
      QVERIFY2(lines.contains(prefix + "unitB  FAIL  Programming at 0100  chip failure"), qPrintable(result.Describe()));
    }
    // The spacing is compared as well, so the columns must line up. Unit C has a dash for its
    // yield, since there is no chip to divide by, and the total takes over its "not started" as
    // the worst result.
    QCOMPARE(lines.mid(table), (QStringList{"unit   chips  passed  failed  yield %  result",
                                            "unitA      2       2       0    100.0  succeeded",
                                            "unitB      2       0       2      0.0  chip failure",
                                            "unitC      0       0       0        -  not started",
                                            "total      4       2       2     50.0  not started"}));
  }
};

QTEST_MAIN(StationDisplayTest)
#include "tst_station_display.moc"

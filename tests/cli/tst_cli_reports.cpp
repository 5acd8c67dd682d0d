/*
 * Runs the command-line program through a CliRig against a simulated unit and compares what a
 * calling script would see: exit code, stdout, stderr, JSON, log file and the frames sent. Each
 * test builds its own rig, so no simulator state passes from one test to the next, and checks
 * rig.Failure() before using it. Most tests then call Run and inspect the finished result; the
 * stop test uses Start, because it must signal the process while it is still running.
 */
#include <QtTest/QtTest>

#include <csignal>

#include "app/DeviceInfo.h"
#include "tests/cli/CliFixtures.h"
#include "tests/cli/CliRig.h"
#include "tests/ops/FunctionRig.h"

namespace {

QString Err(const CliRig::Result& result) { return QString::fromLocal8Bit(result.err); }

}  // namespace

// What quorven-cli tells a script: every failure on stderr whatever --quiet
// says, what a verify found, JSON whose members do not depend on the order
// of the arguments, the log, the end of a --repeat run and of a stop.
class CliReportsTest : public QObject {
  Q_OBJECT

private slots:
  void quietStillTellsTheFailure() {
    // The chip pattern holds A7 at 01A3.
    CliRig rig(Code1, {"--stuck", "0x1A3=0x00"}, ChipPattern(Code1.Size));
    // A constructor cannot return an error, so a failed setup is asked for here. QVERIFY2 returns
    // from the test at once, and later checks never run on a broken rig.
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const QString image = rig.WriteFile("image.bin", ChipPattern(Code1.Size));
    const CliRig::Result quiet = rig.Run({"--quiet", "verify", image});
    QCOMPARE(quiet.exitCode, 1);
    QCOMPARE(quiet.out, QByteArray());
    QCOMPARE(Err(quiet).trimmed(), QString("Verify Error at 01A3: expected A7, found 00"));

    const CliRig::Result json = rig.Run({"verify", image, "--json"});
    const QJsonObject o = QJsonDocument::fromJson(json.out).object();
    // The whole array is compared, so one extra message fails the test. The message stops at the
    // address; the values read stand in "error", "expected" and "found".
    QCOMPARE(o["messages"].toArray(), QJsonArray{"Verify Error at 01A3"});
    QCOMPARE(o["error"].toString(), QString("Verify Error at 01A3: expected A7, found 00"));
    QCOMPARE(o["expected"].toString(), QString("A7"));
    QCOMPARE(o["found"].toString(), QString("00"));
    QCOMPARE(o["schema"].toInt(), 2);
  }

  void verifyAllReadsToTheEndAsReadDoes() {
    CliRig rig(Code1, {"--stuck", "0x1A3=0xFF", "--stuck", "0x7FE=0x00"}, ChipPattern(Code1.Size));
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const QString image = rig.WriteFile("image.bin", ChipPattern(Code1.Size));
    QCOMPARE(rig.Run({"read", rig.FilePath("chip.bin")}).exitCode, 0);
    // Taken before the verify runs, because the rig's list goes on growing and this copy is the
    // reference for the comparison below.
    const QList<QByteArray> readFrames = rig.FramesAfterIdentify();

    const CliRig::Result result = rig.Run({"verify", "--all", image, "--json"});
    QCOMPARE(result.exitCode, 1);
    // The unit keeps the frames of both runs: the second run's identify, then
    // exactly the frames of the read.
    QCOMPARE(rig.FramesAfterIdentify().mid(readFrames.size() + 1), readFrames);
    // 01A3: A7 found FF (bits set that should be clear); 07FE: 2A found 00
    // (bits clear that should be set).
    const QJsonObject d = QJsonDocument::fromJson(result.out).object()["differences"].toObject();
    // The counts are of bytes, not bits: A7 to FF gains three bits (58) and 2A to 00 loses three,
    // yet each adds one, giving 2 = 1 + 1.
    QCOMPARE(d["differing"].toInt(), 2);
    QCOMPARE(d["set_that_should_be_clear"].toInt(), 1);
    QCOMPARE(d["clear_that_should_be_set"].toInt(), 1);
    QCOMPARE(d["first"].toArray()[1].toObject(),
             (QJsonObject{{"address", "07FE"}, {"expected", "2A"}, {"found", "00"}}));
    QVERIFY2(Err(result).contains("2 bytes differ (1 with bits set that should be clear, 1 with bits clear that"
                                  " should be set); first: 01A3 expected A7, found FF; 07FE expected 2A, found 00"),
             qPrintable(result.Describe()));
  }

  void jsonHasTheSameMembersWhateverTheOrder() {
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    // Leaving out FILE gives the same usage error in both orders. With --json last, the error must
    // still come out as JSON.
    const QJsonObject first = QJsonDocument::fromJson(rig.Run({"--json", "verify"}).out).object();
    const QJsonObject last = QJsonDocument::fromJson(rig.Run({"verify", "--json"}).out).object();
    QCOMPARE(first["command"].toString(), QString("verify"));
    QCOMPARE(first["error"].toString(), QString("verify needs a FILE"));
    // QJsonObject returns its keys sorted, so this compares the set of member names and not their
    // values.
    QCOMPARE(first.keys(), last.keys());
    // No image, no CRC.
    const QJsonObject erase = QJsonDocument::fromJson(rig.Run({"erase", "--json"}).out).object();
    QVERIFY(!erase.contains("image_crc32"));
    QCOMPARE(erase["result"].toString(), QString("succeeded"));
  }

  void logsQuotedArgumentsAndUsageErrors() {
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const QString log = rig.FilePath("station.log");
    QCOMPARE(rig.Run({"--log", log, "program", "my image.bin", "--fast"}).exitCode, 3);
    // Both runs name the same log and it is read only afterwards, so the second run must append:
    // overwriting would lose the lines checked first below.
    QCOMPARE(rig.Run({"--log", log, "blank"}).exitCode, 0);
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY2(text.contains("program 'my image.bin' --fast\n"), qPrintable(text));
    QVERIFY2(text.contains("Unknown option 'fast'.\n"), qPrintable(text));
    QVERIFY2(text.contains("  Chip 1 on " + rig.sim.LinkPath() + ": succeeded\n"), qPrintable(text));
  }

  void repeatEndsOnAnyWordForNo_data() {
    QTest::addColumn<QByteArray>("answer");
    // Each word is both the row name and, with a newline, the answer typed. EXIT in capitals
    // checks that case does not matter.
    for (const char* word : {"q", "quit", "EXIT", "n", "no"}) QTest::newRow(word) << QByteArray(word) + "\n";
    QTest::newRow("end of input") << QByteArray();
  }
  void repeatEndsOnAnyWordForNo() {
    QFETCH(QByteArray, answer);
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const CliRig::Result result = rig.Run({"blank", "--repeat"}, answer);
    QVERIFY2(result.exitCode == 0, qPrintable(result.Describe()));
    // The full output is compared, so a second round after the answer would add lines and fail
    // here.
    QCOMPARE(result.OutLines(), (QStringList{"Blank Checking ...   OK!", "Chip 1: passed. Passed 1, failed 0."}));
    // Not asked at a terminal, the prompt ends its own line.
    QVERIFY2(result.err.endsWith("Insert the next chip and press Enter (q to quit)\n"), qPrintable(result.Describe()));
  }

  void stopEndsSoonWhenTheUnitIsSilent_data() {
    QTest::addColumn<int>("stops");
    QTest::addColumn<int>("withinMs");
    QTest::newRow("one Ctrl+C") << 1 << 2000;
    QTest::newRow("a second Ctrl+C") << 2 << 400;
  }
  void stopEndsSoonWhenTheUnitIsSilent() {
    QFETCH(int, stops);
    QFETCH(int, withinMs);
    // Answers the opening and the first blocks, then nothing.
    CliRig rig(Code1, {"--silent-after", "8"});
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    QProcess& cli = rig.Start({"blank"});
    // Waits for nine log lines, one more than the 8 given to --silent-after, so the signal does
    // not land during start-up.
    QVERIFY(WaitFor([&] { return rig.sim.LogLines().size() >= 9; }, 10000));
    QElapsedTimer clock;
    clock.start();
    // The pause keeps two signals apart, since a SIGINT sent while another is pending merges with
    // it. The clock is already running: two stops use 100 of their 400 ms.
    for (int k = 0; k < stops; ++k) {
      ::kill(pid_t(cli.processId()), SIGINT);
      QThread::msleep(50);
    }
    // This timeout is longer than either limit, so a slow stop fails on the next line with its
    // measured time.
    QVERIFY(cli.waitForFinished(5000));
    QVERIFY2(clock.elapsed() < withinMs, qPrintable(QString::number(clock.elapsed())));
    // 130 is 128 + 2, the shell convention for a program ended by SIGINT.
    QCOMPARE(cli.exitCode(), 130);
  }
};

QTEST_GUILESS_MAIN(CliReportsTest)
#include "tst_cli_reports.moc"

#include <QtTest/QtTest>
#include <csignal>

#include "app/DeviceInfo.h"
#include "tests/cli/CliFixtures.h"
#include "tests/cli/CliRig.h"
#include "tests/ops/FunctionRig.h"

// Ctrl+C is part of the interface: the exchange in progress ends, the
// session is closed, and the program exits 130.
class CliStopTest : public QObject {
  Q_OBJECT

private slots:
  void stopsProgramBetweenTwoExchanges_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
  }
  void stopsProgramBetweenTwoExchanges() {
    QFETCH(int, signal);
    // Slow writes, so that the signal lands in the middle of the block loop.
    CliRig rig(Chip64K, {"--delay", "W:10"});
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const QString image = rig.WriteFile("image.bin", ChipPattern(Chip64K.Size));
    QProcess& cli = rig.Start({"program", image});
    QVERIFY(WaitFor([&] { return rig.sim.LogLines().size() >= 40; }, 20000));
    ::kill(pid_t(cli.processId()), signal);
    QVERIFY(cli.waitForFinished(10000));
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 130);

    const QList<QByteArray> frames = rig.FramesAfterIdentify();
    QVERIFY2(frames.size() < 2 + 2 * 256, "the run stopped before its last block");
    QCOMPARE(frames.mid(frames.size() - 2), EndSessionFrames());
    // Every frame before the closing pair is one of Program's, whole.
    for (const QByteArray& frame : frames.mid(0, frames.size() - 2)) {
      QVERIFY(frame.size() >= 5);
      QVERIFY2(QByteArray("VTDW").contains(frame[4]), frame.toHex(' ').constData());
      const int length = (uchar(frame[2]) << 8) | uchar(frame[3]);
      QCOMPARE(frame.size(), 4 + length);
    }
    const QStringList out = QString::fromLocal8Bit(cli.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(out, QStringList{"Programming ...   Stopped."});
  }

  void aReaderThatGoesAwayCutsNoSession() {
    // As in quorven-cli ... | head -1: stdout's reader is gone before the
    // first step's line is written, with three steps still to run.
    CliRig rig({"AT89C52", "", "", 1, 2048, 0, 0, 0}, {}, {}, {1, 2, 3, 4});
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const QString image = rig.WriteFile("image.bin", ChipPattern(2048));
    QProcess cli;
    cli.setWorkingDirectory(rig.Folder());
    cli.start("bash", {"-c", "\"$0\" \"$@\" | true; exit ${PIPESTATUS[0]}", QUORVEN_CLI_PATH, "--port",
                       rig.sim.LinkPath(), "auto", image});
    QVERIFY(cli.waitForFinished(20000));
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    // The run went on to its end, and the lines it could not write are told.
    QCOMPARE(cli.exitCode(), 3);
    QVERIFY(cli.readAllStandardError().contains("standard output cannot be written"));
    const QList<QByteArray> frames = rig.FramesAfterIdentify();
    // Erase, Blank, Program and Verify, each with its closing pair.
    QCOMPARE(frames.size(), (4 + 2) + (2 + 8 + 2) + (2 + 2 * 8 + 2) + (2 + 8 + 2));
    QCOMPARE(frames.mid(frames.size() - 2), EndSessionFrames());
  }

  void stopsAtOnceAtThePrompt() {
    CliRig rig(Chip64K);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    QProcess& cli = rig.Start({"erase", "--repeat"});
    QByteArray err;
    QVERIFY(WaitFor([&] {
      cli.waitForReadyRead(20);
      err += cli.readAllStandardError();
      return err.contains("Insert the next chip");
    }, 20000));
    const int framesBefore = rig.sim.LogLines().size();
    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(cli.processId()), SIGINT);
    QVERIFY(cli.waitForFinished(5000));
    QVERIFY2(clock.elapsed() < 1000, "nothing is running: the program ends at once");
    QCOMPARE(cli.exitCode(), 130);
    QCOMPARE(rig.sim.LogLines().size(), framesBefore);
  }
};

QTEST_MAIN(CliStopTest)
#include "tst_cli_stop.moc"

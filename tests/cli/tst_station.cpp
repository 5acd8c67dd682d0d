/*
 * Runs the command-line program as a child process against simulated units and judges it from
 * outside, by its exit code, its printed text and the frames each simulated unit logged. Each test
 * first builds a CliRig, whose folder holds the images and links; the tests of a whole station put
 * a StationRig on it, with one list of simulator options per unit. Failure() has to be checked
 * before a rig is used, or a broken set-up shows up later as a wrong comparison. No rig outlives
 * its test, so the tests do not depend on their order.
 */
#include <QtTest/QtTest>
#include <csignal>

#include "app/DeviceInfo.h"
#include "buffer/Crc32.h"
#include "tests/cli/CliFixtures.h"
#include "tests/cli/CliRig.h"
#include "tests/cli/StationRig.h"
#include "tests/ops/FunctionRig.h"

// Several units under one station, each in a worker of its own: a unit that
// fails in any way leaves the others' runs exactly as single runs.
class StationTest : public QObject {
  Q_OBJECT

private slots:
  void goodUnitsRunAsAloneBesideASilentAndAPulledOne() {
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const QString image = rig.WriteFile("image.bin", ChipPattern(Code1.Size));
    const CliRig::Result single = rig.Run({"program", image});
    QVERIFY2(single.exitCode == 0, qPrintable(single.Describe()));
    // The frames of this single run are the yardstick for units A and B below. Their listings must
    // equal it, so a station may not add, drop or reorder a frame of a good unit.
    const QList<QByteArray> alone = rig.sim.Frames();

    // The fourth unit's cable is pulled at its third block's W.
    StationRig station(rig, {{}, {}, {"--silent"}, {"--hangup-after", "8"}});
    QVERIFY2(station.Failure().isEmpty(), qPrintable(station.Failure()));
    const CliRig::Result result =
        rig.Run(QStringList{"station"} + station.PortArguments() + QStringList{"--no-history", "program", image});
    // Two of the four units pass, yet the whole station ends with 2: the units that could not be
    // talked to decide the exit code.
    QVERIFY2(result.exitCode == 2, qPrintable(result.Describe()));
    for (int k : {0, 1}) QCOMPARE(Listing(station.Unit(k).Frames()), Listing(alone));
    const QString out = QString::fromLocal8Bit(result.out);
    QVERIFY2(out.contains("unitC  error: Cannot find device at " + station.Port(2) + " !"), qPrintable(out));
    QVERIFY2(out.contains("unitD  error: The line to the programmer was lost."), qPrintable(out));
    QCOMPARE(TableLine(result, "unitA"), QString("unitA 1 1 0 100.0 succeeded"));
    QCOMPARE(TableLine(result, "unitB"), QString("unitB 1 1 0 100.0 succeeded"));
    // Nothing answered unit C: no chip was touched there.
    QCOMPARE(TableLine(result, "unitC"), QString("unitC 0 0 0 - not started"));
    QCOMPARE(TableLine(result, "unitD"), QString("unitD 1 0 1 0.0 communication failure"));
    // Unit C adds no chip, so the total is 3 and not 4, and the yield is 2 of 3, which is 66.7 %.
    QCOMPARE(TableLine(result, "total"), QString("total 3 2 1 66.7 communication failure"));
  }

  void ctrlCStopsEveryWorkerBetweenTwoExchanges() {
    const DeviceInfo chip16K{"27C128", "", "", 1, 16384, 0, 0, 0};
    CliRig rig(chip16K);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const QString image = rig.WriteFile("image.bin", ChipPattern(chip16K.Size));
    // The delay stretches each run so that the signal arrives while all four units are still being
    // written. At full speed a run could end before the test gets to the kill.
    const QStringList slow{"--size", "16384", "--delay", "W:15"};
    StationRig station(rig, {slow, slow, slow, slow});
    QVERIFY2(station.Failure().isEmpty(), qPrintable(station.Failure()));
    QProcess& cli = rig.Start(QStringList{"station"} + station.PortArguments() + QStringList{"--no-history", "program", image});
    QVERIFY(WaitFor(
        [&] {
          // A unit with 12 log lines is well into its run. The signal must wait for the slowest of
          // the four, or it would test a worker that has not begun.
          for (int k = 0; k < 4; ++k)
            if (station.Unit(k).LogLines().size() < 12) return false;
          return true;
        },
        20000));
    // Only the station gets the signal, as from kill; it passes it on.
    ::kill(pid_t(cli.processId()), SIGINT);
    QVERIFY(cli.waitForFinished(10000));
    // QProcess reports a process that dies of a signal as CrashExit, so a normal exit shows that
    // the station caught SIGINT and ended by itself.
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    // 130 is the shell's convention for an interrupted command: 128 plus 2, the number of SIGINT.
    QCOMPARE(cli.exitCode(), 130);
    for (int k = 0; k < 4; ++k) {
      const QList<QByteArray> frames = station.Unit(k).Frames();
      // The bound is two frames for each of 64 blocks of 256 bytes, plus four more: 132. A log
      // that long would mean the run had gone on to its end in spite of the signal.
      QVERIFY2(frames.size() < 4 + 2 * 64, "the unit's run stopped before its last block");
      // Even an interrupted worker has to close its session, so the last two frames must be the
      // closing ones.
      QCOMPARE(frames.mid(frames.size() - 2), EndSessionFrames());
      for (const QByteArray& frame : frames) {
        QVERIFY(frame.size() >= 5);
        // Bytes 2 and 3 hold the length of what follows the four-byte head, high byte first: 01 00
        // means 256 more bytes, 260 in all. A frame cut off by the signal would be shorter than it
        // announces. The size check above keeps these two reads inside the frame.
        QCOMPARE(frame.size(), 4 + ((uchar(frame[2]) << 8) | uchar(frame[3])));
      }
    }
  }

  void anUnpluggedUnitIsTriedAgainNextRound() {
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    StationRig station(rig, {{}, {}});
    QVERIFY2(station.Failure().isEmpty(), qPrintable(station.Failure()));
    const QString image = rig.WriteFile("image.bin", ChipPattern(Code1.Size));
    // Without its link the second port cannot be opened, so unit B misses the first round.
    QVERIFY(QFile::remove(station.Port(1)));
    QProcess& cli = rig.Start(QStringList{"station"} + station.PortArguments() +
                              QStringList{"--no-history", "--repeat", "program", image});
    QByteArray err;
    QVERIFY2(WaitForRoundPrompt(cli, err, 1), err.constData());
    // The port has to be back before Enter is sent, because that line starts the second round at
    // once.
    QVERIFY(station.PointPort(1, station.Unit(1)));
    cli.write("\n");
    QVERIFY2(WaitForRoundPrompt(cli, err, 2), err.constData());
    cli.write("q\n");
    QVERIFY(cli.waitForFinished(10000));
    // Only the exit code and standard output are filled in; the prompts on standard error have
    // already been gathered in err.
    CliRig::Result result;
    result.exitCode = cli.exitCode();
    result.out = cli.readAllStandardOutput();
    QVERIFY2(result.exitCode == 2, qPrintable(result.Describe()));
    QCOMPARE(TableLine(result, "unitA"), QString("unitA 2 2 0 100.0 succeeded"));
    // The counts hold only the chip of round 2, while the result column still tells of the missed
    // round 1. That miss also makes the exit code 2, although no chip failed.
    QCOMPARE(TableLine(result, "unitB"), QString("unitB 1 1 0 100.0 not started"));
    QCOMPARE(station.Unit(1).ChipImage(), ChipPattern(Code1.Size));
  }

  void readWritesOneFilePerUnit() {
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    StationRig station(rig, {{"--load", rig.WriteFile("a.bin", ChipPattern(Code1.Size))}, {}});
    QVERIFY2(station.Failure().isEmpty(), qPrintable(station.Failure()));
    const CliRig::Result result =
        rig.Run(QStringList{"station"} + station.PortArguments() + QStringList{"--no-history", "read", "chip.bin"});
    QVERIFY2(result.exitCode == 0, qPrintable(result.Describe()));
    for (int k : {0, 1}) {
      QFile file(rig.FilePath(QString("chip-unit%1.bin").arg(QChar('A' + k))));
      QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
      // Only unit A was loaded with the pattern. Each file is compared with its own unit's chip,
      // so files swapped between the units would be noticed.
      QCOMPARE(file.readAll(), station.Unit(k).ChipImage());
    }
    // The name as given must not appear as well, or it would be unclear which unit it came from.
    QVERIFY(!QFile::exists(rig.FilePath("chip.bin")));
  }

  void eventsTellEveryStepOfARun() {
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const QByteArray chip = ChipPattern(Code1.Size);
    const auto* pattern = reinterpret_cast<const uint8_t*>(chip.constData());
    const QString image = rig.WriteFile("image.bin", chip);
    // The link gives the port a known last path component, and that is what the events must show
    // as the unit's name.
    QVERIFY(QFile::link(rig.sim.LinkPath(), rig.FilePath("bench-3")));
    const CliRig::Result result = rig.Run({"--events", "--port", rig.FilePath("bench-3"), "program", image});
    QVERIFY2(result.exitCode == 0, qPrintable(result.Describe()));
    QStringList kinds;
    // Starting at -1 lets a first progress of 0 pass the strictly rising check below.
    int lastPercent = -1;
    for (const QString& line : result.OutLines()) {
      const QJsonObject e = QJsonDocument::fromJson(line.toUtf8()).object();
      QVERIFY2(!e.isEmpty(), qPrintable(line));
      QCOMPARE(e["unit"].toString(), QString("bench-3"));
      QVERIFY2(QDateTime::fromString(e["time"].toString(), Qt::ISODateWithMs).isValid(), qPrintable(line));
      const QString kind = e["event"].toString();
      if (kind == "progress") {
        QVERIFY2(e["percent"].toInt() > lastPercent, qPrintable(line));
        lastPercent = e["percent"].toInt();
      }
      // Runs of the same kind shrink to one entry, so the expected list does not depend on how
      // many progress events are sent. A kind that comes back after another one would still show
      // as an extra entry.
      if (kinds.isEmpty() || kinds.last() != kind) kinds << kind;
      if (kind == "message") QCOMPARE(e["text"].toString(), QString("Programming ...   OK!"));
      if (kind == "chip") QCOMPARE(e["crc32"].toString(), modFunc::Crc32Text(modFunc::Crc32(pattern, size_t(Code1.Size))));
      if (kind == "exit") QCOMPARE(e["exit_code"].toInt(), 0);
    }
    QCOMPARE(kinds, (QStringList{"run", "found", "step", "progress", "message", "chip", "exit"}));
    QCOMPARE(lastPercent, 100);
  }

  void portsProbeTellsAUnitFromASilentPort() {
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    SimUnit silent({"--size", "2048", "--silent"});
    QVERIFY2(silent.IsRunning(), qPrintable(silent.Errors()));
    const QString missing = rig.FilePath("no-such-port");
    const CliRig::Result result = rig.Run(
        {"ports", "--probe", "--json", "--port", rig.sim.LinkPath(), "--port", silent.LinkPath(), "--port", missing});
    // A silent port and a missing one are findings of the probe, not failures of the command, so
    // it still ends with 0.
    QVERIFY2(result.exitCode == 0, qPrintable(result.Describe()));
    const QJsonArray ports = QJsonDocument::fromJson(result.out).array();
    QCOMPARE(ports.size(), 3);
    QCOMPARE(ports[0].toObject()["probe"].toString(), QString("unit"));
    QCOMPARE(ports[0].toObject()["firmware"].toString(), QString("QUORVEN V1.0"));
    QCOMPARE(ports[1].toObject()["probe"].toString(), QString("none"));
    QCOMPARE(ports[2].toObject()["probe"].toString(), QString("cannot open"));
    QVERIFY2(ports[2].toObject()["reason"].toString().contains(missing), qPrintable(result.Describe()));
    // Identify only: a probe opens no session.
    QCOMPARE(rig.sim.Frames().size(), 1);

    // A usb: name that fits no port ends the run with 2, the same code as a unit that cannot be
    // reached.
    const CliRig::Result unknown = rig.Run({"--port", "usb:NO-SUCH-UNIT", "erase"});
    QVERIFY2(unknown.exitCode == 2, qPrintable(unknown.Describe()));
    QVERIFY2(unknown.err.contains("no serial port has the USB serial number NO-SUCH-UNIT"), qPrintable(unknown.Describe()));
  }
};

// The class is declared in a .cpp file, so moc's output for it has to be included here at the end,
// after the declaration.
QTEST_MAIN(StationTest)
#include "tst_station.moc"

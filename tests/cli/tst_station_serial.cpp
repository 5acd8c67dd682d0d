/*
 * Runs the command line tool as a real process against simulated units and checks which serial
 * number each chip received, what the counter or list file holds afterwards and what the history
 * recorded. Where a run has several chips, the test waits for its prompt on stderr, may lead a
 * port to another simulated chip, and only then sends Enter or q. The bytes in the chips, the
 * serial file and the history records are three views of one run and must agree. Numbers from
 * parallel units are sorted before they are compared, as the units take them in no fixed order.
 */
#include <QtTest/QtTest>
#include <algorithm>
#include <csignal>

#include "app/DeviceInfo.h"
#include "production/History.h"
#include "tests/cli/CliFixtures.h"
#include "tests/cli/CliRig.h"
#include "tests/cli/StationRig.h"
#include "tests/ops/FunctionRig.h"

// Serial numbers shared by every unit of a station, and by stations that
// share the file, through reservations under a lock; and the history of
// every chip those runs worked on.
class StationSerialTest : public QObject {
  Q_OBJECT

private slots:
  // Both rows fail the same chip and differ in what becomes of its number: with reuse it goes back
  // and a later chip takes it, with skip it leaves a gap.
  void fourUnitsThreeRoundsOneFailing_data() {
    QTest::addColumn<QString>("failed");
    QTest::newRow("reuse") << "reuse";
    QTest::newRow("skip") << "skip";
  }
  void fourUnitsThreeRoundsOneFailing() {
    QFETCH(QString, failed);
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    StationRig station(rig, {{}, {}, {}, {}});
    QVERIFY2(station.Failure().isEmpty(), qPrintable(station.Failure()));
    // In round two unit B holds a chip that refuses its writes from 100H on.
    SimUnit failing({"--size", "2048", "--w-error", "0x100"});
    QVERIFY2(failing.IsRunning(), qPrintable(failing.Errors()));
    const QString image = rig.WriteFile("image.bin", ChipPattern(Code1.Size));
    const QString db = rig.FilePath("history.db");
    QProcess& cli = rig.Start(QStringList{"station"} + station.PortArguments() +
                              QStringList{"--history", db, "--operator", "Ana", "--repeat", "program", image,
                                          "--serial", "7F0:2:1000", "--serial-file", rig.FilePath("next.txt"),
                                          "--serial-failed", failed});
    QList<uint64_t> numbers;
    QByteArray err;
    for (int round = 1; round <= 3; ++round) {
      QVERIFY2(WaitForRoundPrompt(cli, err, round), err.constData());
      // The numbers are read while the run waits, because the next round overwrites the chips.
      // Unit B is left out in round two: its port then led to the failing chip, and Unit(1) still
      // holds its number of round one, which would be counted twice.
      for (int k = 0; k < 4; ++k)
        if (round != 2 || k != 1) numbers << SerialIn(station.Unit(k));
      // The port has to move before the prompt is answered, as Enter starts the next round. After
      // round one it leads to the failing chip, after round two back to unit B's own.
      QVERIFY(station.PointPort(1, round == 1 ? failing : station.Unit(1)));
      cli.write(round < 3 ? "\n" : "q\n");
    }
    QVERIFY(cli.waitForFinished(10000));
    // One failed chip of twelve makes the exit status 1, even though round three passed on every
    // unit.
    QVERIFY2(cli.exitCode() == 1, (err + cli.readAllStandardError() + cli.readAllStandardOutput()).constData());

    const QList<ChipRecord> records = HistoryRecords(db);
    QCOMPARE(records.size(), 12);
    const auto bad = std::find_if(records.begin(), records.end(), [](const ChipRecord& r) { return r.exitCode != 0; });
    QVERIFY(bad != records.end());
    // The writes fail at 100H, long before the block that holds 7F0H, so no byte of the number
    // went out. Only for that reason can reuse give it back.
    QCOMPARE(bad->address, std::optional<int32_t>(0x100));
    QCOMPARE(bad->serialState, failed == "reuse" ? QString("returned") : QString("skipped"));
    QCOMPARE(bad->port, station.Port(1));
    QCOMPARE(bad->steps.size(), 1);
    QCOMPARE(bad->steps[0].result, QString("Program Error at 0100"));
    const uint64_t lost = *bad->serial;

    QCOMPARE(numbers.size(), 11);
    std::sort(numbers.begin(), numbers.end());
    QVERIFY2(std::adjacent_find(numbers.begin(), numbers.end()) == numbers.end(), "a number went to two chips");
    // The failed chip took its number in round two, so a returned one still finds a taker in round
    // three at the latest. With reuse the eleven good chips hold 1000 to 1010 without a gap; with
    // skip twelve numbers are used up, 1000 to 1011, and one of them is in no good chip.
    QCOMPARE(numbers.contains(lost), failed == "reuse");
    QCOMPARE(numbers.first(), uint64_t(1000));
    QCOMPARE(numbers.last(), uint64_t(failed == "reuse" ? 1010 : 1011));
    // The next free number must stand alone in the file: a reservation line left behind after the
    // run would fail this comparison.
    QCOMPARE(FileText(rig.FilePath("next.txt")), failed == "reuse" ? QByteArray("1011\n") : QByteArray("1012\n"));
    for (const ChipRecord& r : records) {
      QCOMPARE(r.operatorText, QString("Ana"));
      QCOMPARE(r.device, QString("AT89C52"));
      QCOMPARE(r.file, image);
      QCOMPARE(r.fileSize, std::optional<qint64>(2048));
      QCOMPARE(r.firmware, QString("QUORVEN V1.0"));
      // The times are text that ends in a UTC offset such as +02:00. Comparing them as strings
      // gives their order in time only while both carry the same offset.
      QVERIFY2(r.started <= r.ended && r.started.contains('T') && r.started.contains(QRegularExpression("[+-]\\d\\d:\\d\\d$")),
               qPrintable(r.started));
      if (r.exitCode == 0) QCOMPARE(r.serialState, QString("committed"));
    }
    // One run, three rounds of the four units, each chip named by both.
    QStringList rounds;
    // Records of parallel units land in no fixed order, so the pairs of unit and round are sorted
    // first. A missing round becomes 0, which matches none of the expected entries.
    for (const ChipRecord& r : records) {
      QCOMPARE(r.runId, records[0].runId);
      rounds << QString("%1 %2").arg(r.unit).arg(r.round.value_or(0));
    }
    QVERIFY(!records[0].runId.isEmpty());
    std::sort(rounds.begin(), rounds.end());
    QCOMPARE(rounds, (QStringList{"unitA 1", "unitA 2", "unitA 3", "unitB 1", "unitB 2", "unitB 3", "unitC 1", "unitC 2",
                                  "unitC 3", "unitD 1", "unitD 2", "unitD 3"}));

    const CliRig::Result csv = RunCli(rig.Folder(), {"history", "--history", db, "--csv"});
    QVERIFY2(csv.exitCode == 0, qPrintable(csv.Describe()));
    // A header line and twelve records.
    QCOMPARE(csv.OutLines().size(), 13);
    QVERIFY(csv.OutLines()[0].startsWith("id,started,ended,host,operator,"));
    // The device filter has to ignore case: at89c52 must find the chips recorded as AT89C52.
    const CliRig::Result summary = RunCli(rig.Folder(), {"history", "--history", db, "--summary", "--device", "at89c52"});
    QVERIFY2(summary.exitCode == 0, qPrintable(summary.Describe()));
    QCOMPARE(summary.OutLines().size(), 2);
    // The first column is the day, which changes from run to run, so it is cut off. The rest is
    // device, chips, passed, failed and yield: 11 of 12 is 91.7 percent.
    QCOMPARE(summary.OutLines()[1].simplified().section(' ', 1), QString("AT89C52 12 11 1 91.7"));
  }

  // A failed chip that got a byte of its number may carry it: the number is
  // spent and goes to no other chip. One that got none gives it back.
  void aNumberIsGivenBackOnlyWhileNoByteOfItWentOut_data() {
    QTest::addColumn<bool>("station");
    QTest::addColumn<QStringList>("firstUnit");  // the first chip's unit, besides its size
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QStringList>("serial");
    QTest::addColumn<QString>("state");  // what the first chip's number became
    QTest::addColumn<uint64_t>("second");
    QTest::addColumn<QByteArray>("file");
    // The image has 2048 / 256 = 8 blocks and 7F0H lies in the eighth, so W8 is the write that
    // carries the number. The link fails when it is already out: 1000 is spent and the next chip
    // gets 1001.
    const QStringList lastWStray{"--stray", "W8:0"};
    QTest::newRow("single run, a stray byte after the last W")
        << false << lastWStray << ChipPattern(Code1.Size) << QStringList{"--serial", "7F0:2:1000"} << "spent"
        << uint64_t(1001) << QByteArray("1002\n");
    QTest::newRow("station, a stray byte after the last W")
        << true << lastWStray << ChipPattern(Code1.Size) << QStringList{"--serial", "7F0:2:1000"} << "spent"
        << uint64_t(1001) << QByteArray("1002\n");
    // The number's block is all FF, so it is never sent; the link fails after the block before it.
    QByteArray blankEnd = ChipPattern(Code1.Size);
    blankEnd.replace(0x700, 0x100, QByteArray(0x100, char(0xFF)));
    // A one byte number of 255 is FF itself, so the block stays blank with the number in it and
    // --skip-blank leaves it out. The link fails at W7, the block at 600H, and 255 goes back for
    // the second chip.
    QTest::newRow("single run, its block left out as blank")
        << false << QStringList{"--stray", "W7:0"} << blankEnd
        << QStringList{"--serial", "7F0:1:255", "--skip-blank"} << "returned" << uint64_t(255) << QByteArray("256\n");
  }
  void aNumberIsGivenBackOnlyWhileNoByteOfItWentOut() {
    QFETCH(bool, station);
    QFETCH(QStringList, firstUnit);
    QFETCH(QByteArray, image);
    QFETCH(QStringList, serial);
    QFETCH(QString, state);
    QFETCH(uint64_t, second);
    QFETCH(QByteArray, file);
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    StationRig units(rig, {firstUnit});
    QVERIFY2(units.Failure().isEmpty(), qPrintable(units.Failure()));
    const QString db = rig.FilePath("history.db");
    const QString next = rig.FilePath("next.txt");
    const QStringList job = QStringList{"program", rig.WriteFile("image.bin", image), "--serial-file", next} + serial;
    QProcess& cli = rig.Start(station ? QStringList{"station", "--port", units.Port(0), "--history", db, "--repeat"} + job
                                      : QStringList{"--port", units.Port(0), "--history", db, "--repeat"} + job);
    // A station and a single run prompt in different words. The calls share one err, which gathers
    // the text so far, while nth goes up by one with each chip.
    const auto prompt = [&](QByteArray& err, int nth) {
      return station ? WaitForRoundPrompt(cli, err, nth)
                     : WaitForStderr(cli, err, "Insert the next chip and press Enter (q to quit)", nth);
    };
    QByteArray err;
    QVERIFY2(prompt(err, 1), err.constData());
    // The first chip has failed by now. The second is the rig's own unit, which was started
    // without a fault.
    QVERIFY(units.PointPort(0, rig.sim));
    cli.write("\n");
    QVERIFY2(prompt(err, 2), err.constData());
    cli.write("q\n");
    QVERIFY(cli.waitForFinished(10000));
    // The second chip passes, yet the exit status keeps the link failure of the first.
    QVERIFY2(cli.exitCode() == 2, (err + cli.readAllStandardError()).constData());

    const QList<ChipRecord> records = HistoryRecords(db);
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[0].result, QString("communication failure"));
    QCOMPARE(records[0].serialState, state);
    QCOMPARE(records[1].serialState, QString("committed"));
    QCOMPARE(records[1].serial, std::optional<uint64_t>(second));
    // The width is the middle part of the option: 7F0:2:1000 gives 2 and 7F0:1:255 gives 1. Two
    // bytes read for a one byte number would mix in its neighbour.
    QCOMPARE(SerialIn(rig.sim, serial[1].section(':', 1, 1).toInt()), second);
    // The spent number is in the failed chip.
    if (state == "spent") QCOMPARE(SerialIn(units.Unit(0)), *records[0].serial);
    QCOMPARE(FileText(next), file);
  }

  // A reservation has to hold between processes, not just among the workers of one station. A
  // number handed out twice or lost would show in the sorted list or in the 1004 left in the file.
  void twoStationsShareOneSerialFile() {
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    StationRig units(rig, {{}, {}, {}, {}});
    QVERIFY2(units.Failure().isEmpty(), qPrintable(units.Failure()));
    const QString image = rig.WriteFile("image.bin", ChipPattern(Code1.Size));
    QProcess stations[2];
    // Both stations start before either is waited for, so that they run at the same time and
    // compete for the file. The first gets ports 0 and 1, the second ports 2 and 3.
    for (int s = 0; s < 2; ++s) {
      stations[s].setWorkingDirectory(rig.Folder());
      stations[s].start(QUORVEN_CLI_PATH, {"station", "--port", units.Port(2 * s), "--port", units.Port(2 * s + 1),
                                           "--history", rig.FilePath("history.db"), "program", image, "--serial",
                                           "7F0:2:1000", "--serial-file", rig.FilePath("next.txt")});
    }
    for (QProcess& station : stations) {
      QVERIFY(station.waitForFinished(30000));
      QVERIFY2(station.exitCode() == 0, station.readAllStandardError().constData());
    }
    QList<uint64_t> numbers;
    for (int k = 0; k < 4; ++k) numbers << SerialIn(units.Unit(k));
    std::sort(numbers.begin(), numbers.end());
    QCOMPARE(numbers, (QList<uint64_t>{1000, 1001, 1002, 1003}));
    QCOMPARE(FileText(rig.FilePath("next.txt")), QByteArray("1004\n"));
    QCOMPARE(HistoryRecords(rig.FilePath("history.db")).size(), 4);
  }

  // Twenty chips on two stations of two units each take their numbers from
  // one list; a chip that fails after its number went out leaves the line
  // "failed", and no line goes to two chips.
  void twoStationsShareOneSerialList() {
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    StationRig units(rig, {{}, {}, {}, {}});
    QVERIFY2(units.Failure().isEmpty(), qPrintable(units.Failure()));
    // Refuses the block that holds the serial number, after it was sent.
    SimUnit failing({"--size", "2048", "--w-error", "0x700"});
    QVERIFY2(failing.IsRunning(), qPrintable(failing.Errors()));
    QByteArray listText = "serial,status\r\n";
    // Twenty-five lines for twenty chips, so five must stay untouched. The steps of 7 (5000, 5007,
    // 5014) show that the numbers come from the lines and are not counted up by one.
    for (int k = 0; k < 25; ++k) listText += QByteArray::number(5000 + 7 * k) + "\r\n";
    const QString list = rig.WriteFile("serials.csv", listText);
    const QString image = rig.WriteFile("image.bin", ChipPattern(Code1.Size));
    const QString db = rig.FilePath("history.db");
    QProcess stations[2];
    for (int s = 0; s < 2; ++s) {
      stations[s].setWorkingDirectory(rig.Folder());
      stations[s].start(QUORVEN_CLI_PATH, {"station", "--port", units.Port(2 * s), "--port", units.Port(2 * s + 1),
                                           "--history", db, "--repeat", "program", image, "--serial", "7F0:4",
                                           "--serial-encoding", "ascii-dec", "--serial-list", list});
      QVERIFY(stations[s].waitForStarted());
    }
    QByteArray err[2];
    // This order keeps the stations in step: the second gets its Enter for round three only after
    // the first has finished round two. The failing chip therefore takes one of the first eight
    // lines, and the twentieth, checked further down, belongs to a chip that passed.
    for (int round = 1; round <= 5; ++round)
      for (int s = 0; s < 2; ++s) {
        QVERIFY2(WaitForRoundPrompt(stations[s], err[s], round), err[s].constData());
        if (s == 0 && round <= 2) QVERIFY(units.PointPort(1, round == 1 ? failing : units.Unit(1)));
        stations[s].write(round < 5 ? "\n" : "q\n");
      }
    for (int s = 0; s < 2; ++s) {
      QVERIFY(stations[s].waitForFinished(20000));
      // A failure counts only for the station that had it, though both share the list and the
      // history.
      QCOMPARE(stations[s].exitCode(), s == 0 ? 1 : 0);
    }

    const QList<ChipRecord> records = HistoryRecords(db);
    QCOMPARE(records.size(), 20);
    QList<uint64_t> passed;
    std::optional<uint64_t> failed;
    for (const ChipRecord& r : records) {
      QVERIFY(r.serial);
      if (r.exitCode == 0) passed << *r.serial;
      else failed = r.serial;
    }
    QVERIFY(failed);
    std::sort(passed.begin(), passed.end());
    QCOMPARE(passed.size(), 19);
    QVERIFY2(std::adjacent_find(passed.begin(), passed.end()) == passed.end(), "a line went to two chips");
    QVERIFY(!passed.contains(*failed));
    // The list in its order: the first twenty lines taken, the header and line ends as they were.
    QByteArray expected = "serial,status\r\n";
    // For example, k = 19 is 5133 and ends as used, while k = 20 is 5140 and keeps its bare line.
    for (int k = 0; k < 25; ++k) {
      const uint64_t number = 5000 + 7 * k;
      const QByteArray status = number == *failed ? ",failed" : k < 20 ? ",used" : "";
      expected += QByteArray::number(qulonglong(number)) + status + "\r\n";
    }
    QCOMPARE(FileText(list), expected);
    QCOMPARE(passed.last(), uint64_t(5000 + 7 * 19));
    // The digits as text, in the last chip of each unit.
    for (int k = 0; k < 4; ++k) {
      // With ascii-dec the chip holds characters: 5000 is the four bytes 35 30 30 30 in hex, so
      // they are read back as text.
      const QByteArray digits = units.Unit(k).ChipImage().mid(SerialAddress, 4);
      QVERIFY2(passed.contains(digits.toULongLong()), digits.constData());
    }
  }

  // The number is reserved before the chip is programmed and committed after it. When the commit
  // fails the number is already in the chip, so the run has to stop in spite of --repeat.
  void aNumberThatCannotBeCommittedStopsTheRun() {
    // Slow writes: the serial file is taken away while the chip is programmed.
    CliRig rig(Code1, {"--delay", "W:100"});
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const QString image = rig.WriteFile("image.bin", ChipPattern(Code1.Size));
    const QString serialFile = rig.WriteFile("next.txt", "77\n");
    QProcess& cli = rig.Start({"program", image, "--serial", "7F0:2", "--serial-file", serialFile, "--repeat"});
    QDeadlineTimer deadline(10000);
    while (rig.sim.LogLines().size() < 4 && !deadline.hasExpired()) QThread::msleep(10);
    // A reservation moves the counter on and notes the number: 77 becomes 78 and a reserved line.
    // Finding that line shows that the commit is still to come when the file is taken away.
    QCOMPARE(FileText(serialFile), QByteArray("78\nreserved 77\n"));
    // A folder of the same name also keeps the run from simply creating the file anew.
    QVERIFY(QFile::remove(serialFile) && QDir().mkdir(serialFile));
    // Neither Enter nor q is sent, so the run must end by itself.
    QVERIFY(cli.waitForFinished(10000));
    const QByteArray err = cli.readAllStandardError();
    QVERIFY2(cli.exitCode() == 3, err.constData());
    QVERIFY2(err.contains("The serial number 77 was written into this chip and could not be committed"), err.constData());
    // The chip itself went through, and carries the number.
    QCOMPARE(SerialIn(rig.sim), uint64_t(77));
  }

  // SIGKILL leaves a process no chance to flush or close anything. Both chips are in the database
  // only if each record was written before the prompt that followed it.
  void aWorkerKilledBetweenChipsKeepsEveryFinishedChip() {
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const QString image = rig.WriteFile("image.bin", ChipPattern(Code1.Size));
    const QString db = rig.FilePath("history.db");
    QProcess& cli = rig.Start({"program", image, "--repeat", "--history", db});
    QByteArray err;
    // The prompts are counted over all the text so far, so one that is split between two reads is
    // still found. The wait also ends when the process is gone or after 20 seconds.
    const auto prompts = [&](int nth) {
      QDeadlineTimer deadline(20000);
      while (err.count("press Enter") < nth && !deadline.hasExpired() && cli.state() == QProcess::Running) {
        cli.waitForReadyRead(100);
        err += cli.readAllStandardError();
      }
      return err.count("press Enter") >= nth;
    };
    QVERIFY2(prompts(1), err.constData());
    cli.write("\n");
    QVERIFY2(prompts(2), err.constData());
    ::kill(pid_t(cli.processId()), SIGKILL);
    QVERIFY(cli.waitForFinished(5000));
    const QList<ChipRecord> records = HistoryRecords(db);
    QCOMPARE(records.size(), 2);
    for (const ChipRecord& r : records) QCOMPARE(r.exitCode, 0);
  }
};

// This supplies main for the test class. The moc file has to be included below because a class
// with Q_OBJECT is defined in a source file, not in a header.
QTEST_MAIN(StationSerialTest)
#include "tst_station_serial.moc"

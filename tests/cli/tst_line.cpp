#include <QtTest/QtTest>
#include <algorithm>

#include "app/DeviceInfo.h"
#include "production/History.h"
#include "tests/cli/CliFixtures.h"
#include "tests/cli/CliRig.h"
#include "tests/cli/StationRig.h"
#include "tests/ops/FunctionRig.h"
#include "tests/support/LineServer.h"

namespace {

bool Distinct(QList<uint64_t> numbers) {
  std::sort(numbers.begin(), numbers.end());
  return std::adjacent_find(numbers.begin(), numbers.end()) == numbers.end();
}

}  // namespace

// Stations on several computers share one history and one serial pool in a
// PostgreSQL database: a real server of the test's own, started once.
class LineTest : public QObject {
  Q_OBJECT

  LineServer server;

  QString Book(const QString& pool, const QString& database = "line") const {
    QString book;
    const QString fault =
        server.Sql(database, QString("SELECT book FROM serial_pools WHERE name = '%1'").arg(pool), &book);
    return fault.isEmpty() ? book : fault;
  }

  // Round one with the server up, round two with it stopped, round three
  // with it started again, then q. prompt(cli, err, n) waits for the run's
  // nth question for the next round. The numbers the units' chips carry
  // after rounds one and three, in numbers, and the run's end in result;
  // empty when all went so, else what did not.
  using Prompt = bool (*)(QProcess& cli, QByteArray& err, int nth);
  QString AcrossARestart(QProcess& cli, const QList<SimUnit*>& units, Prompt prompt, QList<uint64_t>& numbers,
                         CliRig::Result& result) {
    QByteArray err;
    if (!prompt(cli, err, 1)) return "round 1 did not end: " + QString::fromUtf8(err);
    for (const SimUnit* unit : units) numbers << SerialIn(*unit);
    if (!server.Stop()) return "the server did not stop";
    for (SimUnit* unit : units) unit->ClearLog();
    cli.write("\n");
    if (!prompt(cli, err, 2)) return "round 2 did not end: " + QString::fromUtf8(err);
    for (const SimUnit* unit : units)
      if (!unit->Frames().isEmpty()) return "a frame went out without the database";
    if (const QString restarted = server.Restart(); !restarted.isEmpty()) return restarted;
    cli.write("\n");
    if (!prompt(cli, err, 3)) return "round 3 did not end: " + QString::fromUtf8(err);
    for (const SimUnit* unit : units) numbers << SerialIn(*unit);
    cli.write("q\n");
    result = FinishedResult(cli, 10000);
    result.err.prepend(err);
    std::sort(numbers.begin(), numbers.end());
    return {};
  }

  QByteArray Unreachable() const {
    return QString("the line database at 127.0.0.1:%1 is not reachable: ").arg(server.Port()).toUtf8();
  }

private slots:
  // A test that failed with the server stopped leaves it running for the next.
  void cleanup() { QVERIFY2(server.Restart().isEmpty(), "the server does not start again"); }

  void initTestCase() {
    const QString fault = server.Start();
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // Every program started from here finds the password where libpq looks.
    qputenv("PGPASSFILE", server.Environment().value("PGPASSFILE").toLocal8Bit());
  }

  // Two stations started at once, two units each, one pool, three rounds,
  // one chip failing before its number reached it: no number goes to two
  // chips, the failed chip's number goes to the next one, and every chip
  // has its record in the one history.
  void twoStationsShareOnePool() {
    CliRig first(Code1), second(Code1);
    QVERIFY2(first.Failure().isEmpty() && second.Failure().isEmpty(), qPrintable(first.Failure() + second.Failure()));
    StationRig a(first, {{}, {}}), b(second, {{}, {}});
    QVERIFY2(a.Failure().isEmpty() && b.Failure().isEmpty(), qPrintable(a.Failure() + b.Failure()));
    // In round two the second unit of the first station refuses its writes from 100H on.
    SimUnit failing({"--size", "2048", "--w-error", "0x100"});
    QVERIFY2(failing.IsRunning(), qPrintable(failing.Errors()));
    const QStringList job{"--history", server.Url(), "--repeat", "program", "image.bin", "--serial", "7F0:2:1000",
                          "--serial-pool", "shared"};
    first.WriteFile("image.bin", ChipPattern(Code1.Size));
    second.WriteFile("image.bin", ChipPattern(Code1.Size));
    QProcess& one = first.Start(QStringList{"station"} + a.PortArguments() + job);
    QProcess& two = second.Start(QStringList{"station"} + b.PortArguments() + job);
    QList<uint64_t> numbers;
    QByteArray errOne, errTwo;
    for (int round = 1; round <= 3; ++round) {
      QVERIFY2(WaitForRoundPrompt(one, errOne, round), errOne.constData());
      QVERIFY2(WaitForRoundPrompt(two, errTwo, round), errTwo.constData());
      for (int k = 0; k < 2; ++k) {
        if (round != 2 || k != 1) numbers << SerialIn(a.Unit(k));
        numbers << SerialIn(b.Unit(k));
      }
      QVERIFY(a.PointPort(1, round == 1 ? failing : a.Unit(1)));
      one.write(round < 3 ? "\n" : "q\n");
      two.write(round < 3 ? "\n" : "q\n");
    }
    QVERIFY(one.waitForFinished(10000) && two.waitForFinished(10000));
    QVERIFY2(one.exitCode() == 1, (errOne + one.readAllStandardError()).constData());
    QVERIFY2(two.exitCode() == 0, (errTwo + two.readAllStandardError()).constData());

    QCOMPARE(numbers.size(), 11);
    QVERIFY2(Distinct(numbers), "a number went to two chips");
    const QList<ChipRecord> records = HistoryRecords(server.Url());
    QCOMPARE(records.size(), 12);
    QList<uint64_t> recorded;
    for (const ChipRecord& r : records)
      if (r.exitCode == 0) recorded << r.serial.value_or(0);
      else QCOMPARE(r.serialState, QString("returned"));
    std::sort(numbers.begin(), numbers.end());
    std::sort(recorded.begin(), recorded.end());
    QCOMPARE(recorded, numbers);
    // The number the failed chip gave back went to a later one: none is missing.
    QCOMPARE(numbers.first(), uint64_t(1000));
    QCOMPARE(numbers.last(), uint64_t(1010));
    QCOMPARE(Book("shared"), QString("1011"));

    const CliRig::Result summary = RunCli(first.Folder(), {"history", "--history", server.Url(), "--summary"});
    QVERIFY2(summary.exitCode == 0, qPrintable(summary.Describe()));
    QCOMPARE(summary.OutLines().value(1).simplified().section(' ', 1), QString("AT89C52 12 11 1 91.7"));
  }

  // The server stopped between two rounds: that round starts no chip and
  // says why; restarted, the next round goes on where the pool stood.
  void aStoppedServerStartsNoChip() {
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    StationRig station(rig, {{}, {}});
    QVERIFY2(station.Failure().isEmpty(), qPrintable(station.Failure()));
    const QString image = rig.WriteFile("image.bin", ChipPattern(Code1.Size));
    QProcess& cli = rig.Start(QStringList{"station"} + station.PortArguments() +
                              QStringList{"--history", server.Url(), "--repeat", "program", image, "--serial",
                                          "7F0:2:500", "--serial-pool", "restarted"});
    QList<uint64_t> numbers;
    CliRig::Result result;
    const QString fault = AcrossARestart(cli, {&station.Unit(0), &station.Unit(1)}, WaitForRoundPrompt, numbers, result);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY2(result.exitCode == 2, qPrintable(result.Describe()));
    // Each unit's worker says why its round started no chip.
    QCOMPARE(result.out.count(Unreachable()), 2);
    QCOMPARE(TableLine(result, "unitA"), QString("unitA 2 2 0 100.0 not started"));
    QCOMPARE(numbers, (QList<uint64_t>{500, 501, 502, 503}));
    QCOMPARE(Book("restarted"), QString("504"));
  }

  // A single run keeps its connection from chip to chip: the chip asked for
  // while the server is down starts not, and the next one, after the
  // restart, opens the connection again and takes the pool's next number.
  void aSingleRunReconnects() {
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const QString image = rig.WriteFile("image.bin", ChipPattern(Code1.Size));
    QProcess& cli = rig.Start({"--history", server.Url(), "--repeat", "program", image, "--serial", "7F0:2:700",
                               "--serial-pool", "single"});
    QList<uint64_t> numbers;
    CliRig::Result result;
    const QString fault = AcrossARestart(
        cli, {&rig.sim},
        [](QProcess& run, QByteArray& err, int nth) {
          return WaitForStderr(run, err, "Insert the next chip and press Enter (q to quit)", nth);
        },
        numbers, result);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY2(result.exitCode == 2, qPrintable(result.Describe()));
    QCOMPARE(result.err.count(Unreachable()), 1);
    QVERIFY2(result.out.contains("Chip 2: communication failure. Passed 1, failed 1."), qPrintable(result.Describe()));
    QCOMPARE(numbers, (QList<uint64_t>{700, 701}));
    QCOMPARE(Book("single"), QString("702"));
    QList<uint64_t> recorded;
    for (const ChipRecord& r : HistoryRecords(server.Url()))
      if (r.serial && *r.serial >= 700 && *r.serial < 800) recorded << *r.serial;
    QCOMPARE(recorded, numbers);
  }

  // The server killed while a chip is programmed: the chip goes to its end,
  // but its number cannot be committed; it stays reserved in the pool, never
  // handed out again, and no record says the chip passed.
  void aServerKilledMidChipKeepsItsNumberReserved() {
    // A crash keeps only what was written at commit: this database's commits are, as a real server's are.
    QVERIFY(server.CreateDatabase("crash").isEmpty());
    QVERIFY(server.Sql("postgres", "ALTER DATABASE crash SET synchronous_commit = on").isEmpty());
    // Slow writes: the chip is still being programmed when the server goes.
    CliRig rig(Code1, {"--delay", "W:300"});
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const QString image = rig.WriteFile("image.bin", ChipPattern(Code1.Size));
    const QString url = server.Url("crash");
    const QStringList run{"--history", url, "program", image, "--serial", "7F0:2:900", "--serial-pool", "crash"};
    const auto writes = [&] {
      const QList<QByteArray> frames = rig.sim.Frames();
      return std::count_if(frames.cbegin(), frames.cend(),
                           [](const QByteArray& frame) { return frame.size() > 4 && frame[4] == 'W'; });
    };
    QProcess& cli = rig.Start(run);
    QVERIFY(WaitFor([&] { return writes() > 0; }, 30000));
    QVERIFY(server.Kill());
    QVERIFY2(writes() < Code1.Size / 256, "the chip ended before the server went");
    const CliRig::Result killed = FinishedResult(cli, 30000);
    QVERIFY2(killed.exitCode == 3, qPrintable(killed.Describe()));
    QVERIFY2(killed.err.contains(QString("the serial pool crash in the line database at 127.0.0.1:%1: ")
                                     .arg(server.Port())
                                     .toUtf8()) &&
                 killed.err.contains("The serial number 900 was written into this chip and could not be committed"),
             qPrintable(killed.Describe()));
    // Qt SQL's own complaints of a cut connection are nothing for the operator.
    QVERIFY2(!killed.err.contains("QSqlQuery"), qPrintable(killed.Describe()));
    QCOMPARE(SerialIn(rig.sim), uint64_t(900));

    QVERIFY2(server.Restart().isEmpty(), "the server does not start after the crash");
    QCOMPARE(Book("crash", "crash"), QString("901\nreserved 900"));
    const CliRig::Result next = rig.Run(run);
    QVERIFY2(next.exitCode == 0, qPrintable(next.Describe()));
    QCOMPARE(SerialIn(rig.sim), uint64_t(901));
    QCOMPARE(Book("crash", "crash"), QString("902\nreserved 900"));
    const QList<ChipRecord> records = HistoryRecords(url);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].serial, std::optional<uint64_t>(901));
  }

  // A job names its pool and the line database is given where it runs: a
  // station of two units draws one number each from it.
  void aJobTakesItsNumbersFromItsPool() {
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    StationRig station(rig, {{}, {}});
    QVERIFY2(station.Failure().isEmpty(), qPrintable(station.Failure()));
    rig.WriteFile("image.bin", ChipPattern(Code1.Size));
    const CliRig::Result made = RunCli(rig.Folder(), {"job", "create", "pooled.qjob", "--device", "AT89C52", "--steps", "program", "image.bin",
                                                      "--serial", "7F0:2:300", "--serial-pool", "jobs"});
    QVERIFY2(made.exitCode == 0, qPrintable(made.Describe()));
    const CliRig::Result shown = RunCli(rig.Folder(), {"job", "show", "pooled.qjob"});
    QVERIFY2(shown.out.contains("from 300 by 1, from the pool jobs of the line database; a failed chip's number: reuse"),
             qPrintable(shown.Describe()));
    const CliRig::Result checked = RunCli(rig.Folder(), {"job", "check", "pooled.qjob"});
    QVERIFY2(checked.exitCode == 0 && checked.out.contains("  serial pool jobs  ok"), qPrintable(checked.Describe()));

    const CliRig::Result result = RunCli(rig.Folder(), QStringList{"station", "--job", "pooled.qjob"} +
                                                           station.PortArguments() +
                                                           QStringList{"--history", server.Url()});
    QVERIFY2(result.exitCode == 0, qPrintable(result.Describe()));
    QList<uint64_t> numbers{SerialIn(station.Unit(0)), SerialIn(station.Unit(1))};
    std::sort(numbers.begin(), numbers.end());
    QCOMPARE(numbers, (QList<uint64_t>{300, 301}));
    QCOMPARE(Book("jobs"), QString("302"));
    int ofTheJob = 0;
    for (const ChipRecord& r : HistoryRecords(server.Url())) ofTheJob += r.job == "pooled" && r.exitCode == 0;
    QCOMPARE(ofTheJob, 2);
  }

  // A single run that cannot reach the database sends nothing at all.
  void anUnreachableDatabaseSendsNothing() {
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    rig.WriteFile("image.bin", ChipPattern(Code1.Size));
    const CliRig::Result result =
        rig.Run({"--history", "postgresql://quorven@127.0.0.1:1/line", "program", "image.bin"});
    QVERIFY2(result.exitCode == 2, qPrintable(result.Describe()));
    QVERIFY2(result.err.contains("the line database at 127.0.0.1:1 is not reachable: "), qPrintable(result.Describe()));
    QVERIFY(rig.sim.Frames().isEmpty());
    // The password is never on the command line, where a log would keep it: refused before the log is opened.
    const CliRig::Result password = rig.Run({"--history", "postgresql://quorven:secret@127.0.0.1:1/line", "--log",
                                             "run.log", "program", "image.bin"});
    QVERIFY2(password.exitCode == 3 && password.err.contains("~/.pgpass") && !password.err.contains("secret"),
             qPrintable(password.Describe()));
    QFile log(rig.FilePath("run.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    QVERIFY2(logged.contains("postgresql://quorven:***@127.0.0.1:1/line") && !logged.contains("secret"), logged.constData());
  }

  // A pool keeps the range it was made with; a run that asks for another is refused before its first frame.
  void aPoolKeepsItsRange() {
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    rig.WriteFile("image.bin", ChipPattern(Code1.Size));
    const QStringList run{"--history", server.Url(), "program", "image.bin", "--serial-pool", "kept"};
    const CliRig::Result made = rig.Run(run + QStringList{"--serial", "7F0:2:1000", "--serial-end", "1999"});
    QVERIFY2(made.exitCode == 0, qPrintable(made.Describe()));
    QCOMPARE(SerialIn(rig.sim), uint64_t(1000));
    rig.sim.ClearLog();
    const CliRig::Result other = rig.Run(run + QStringList{"--serial", "7F0:2:2000"});
    QVERIFY2(other.exitCode == 3, qPrintable(other.Describe()));
    QVERIFY2(other.err.contains("it was created with start 1000, step 1, end 1999 and encoding bin-le, and this run"
                                " asks for start 2000, step 1, end none and encoding bin-le"),
             qPrintable(other.Describe()));
    QVERIFY(rig.sim.Frames().isEmpty());
    QCOMPARE(Book("kept"), QString("1001"));
  }

  // A station that worked alone joins the line: its records copied once, however often.
  void copyToTwiceGivesEachRecordOnce() {
    QVERIFY2(server.CreateDatabase("copies").isEmpty(), "the database copies cannot be made");
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    rig.WriteFile("image.bin", ChipPattern(Code1.Size));
    const QString db = rig.FilePath("alone.db");
    for (int k = 0; k < 2; ++k) {
      const CliRig::Result run = rig.Run({"--history", db, "program", "image.bin"});
      QVERIFY2(run.exitCode == 0, qPrintable(run.Describe()));
    }
    const QString url = server.Url("copies");
    for (const char* said : {"Copied 2 of 2 records", "Copied 0 of 2 records"}) {
      const CliRig::Result copy = RunCli(rig.Folder(), {"history", "--history", db, "--copy-to", url});
      QVERIFY2(copy.exitCode == 0 && copy.out.contains(said), qPrintable(copy.Describe()));
    }
    const QList<ChipRecord> local = HistoryRecords(db), line = HistoryRecords(url);
    QCOMPARE(line.size(), 2);
    for (int k = 0; k < 2; ++k) {
      QCOMPARE(line[k].started, local[k].started);
      QCOMPARE(line[k].commandLine, local[k].commandLine);
      QCOMPARE(line[k].steps.size(), local[k].steps.size());
    }
  }
};

QTEST_GUILESS_MAIN(LineTest)
#include "tst_line.moc"

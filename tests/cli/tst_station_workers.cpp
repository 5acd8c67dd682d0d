/*
 * Kills, silences or cuts off the processes of a station run and checks what is left in the
 * history, the printed table, the serial file and the unit's log of frames. The two tests that
 * kill a process use a large, slow chip, so that there is time to hit it in the middle of
 * programming; the others use a small one and fail at the start. A worker is found through its
 * parent's process id, once its unit's log shows that programming is well under way.
 */
#include <QtTest/QtTest>
#include <algorithm>
#include <csignal>
#include <unistd.h>

#include "app/DeviceInfo.h"
#include "production/History.h"
#include "tests/cli/CliFixtures.h"
#include "tests/cli/CliRig.h"
#include "tests/cli/StationRig.h"
#include "tests/ops/FunctionRig.h"

namespace {

// Long enough to be killed in the middle of: 64 blocks, each 'W' answered 15 ms late.
const DeviceInfo Chip16K{"27C128", "", "", 1, 16384, 0, 0, 0};
// The size must match Chip16K. The delays alone add up to 64 x 15 = 960 ms, which is the time a
// test has to catch the run halfway.
const QStringList SlowUnit{"--size", "16384", "--delay", "W:15"};

// Sorted, because units work in parallel and their records may land in any order.
QStringList Results(const QList<ChipRecord>& records) {
  QStringList results;
  for (const ChipRecord& r : records) results << r.result;
  std::sort(results.begin(), results.end());
  return results;
}

// The processes whose parent is parent (Linux's /proc).
QList<pid_t> ChildrenOf(qint64 parent) {
  // The numbered folders are the processes; names such as self fail toInt and are passed over. So
  // is a process that ends between the listing and the opening of its file.
  QList<pid_t> children;
  for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
    bool ok = false;
    const int pid = entry.toInt(&ok);
    QFile stat("/proc/" + entry + "/stat");
    if (!ok || !stat.open(QIODevice::ReadOnly)) continue;
    // "pid (name) state ppid ...", where the name may hold anything.
    const QByteArray text = stat.readAll();
    // From "57 (a b) S 41 ..." this leaves "S 41 ...", so fields[0] is the state and fields[1] the
    // parent. Splitting the whole line would count wrong for a name with spaces in it.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 1 && fields[1].toLongLong() == parent) children << pid_t(pid);
  }
  return children;
}

// Twelve log lines put the run past its start and still far from the last of its 64 blocks, where
// a kill is sure to interrupt it.
bool WaitForBlocks(const SimUnit& unit) {
  return WaitFor([&] { return unit.LogLines().size() >= 12; }, 20000);
}

}  // namespace

// A station's workers as what they are, processes: one whose unit never
// started, one that is killed, one whose station is killed, one whose
// events have no reader. None of them may claim a chip that was not made.
class StationWorkersTest : public QObject {
  Q_OBJECT

private slots:
  // Unit B is there but never answers, and unit C has lost its port. Neither got as far as working
  // on a chip, so both must stay out of the chip counts.
  void aUnitNeverStartedIsNoChip() {
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    StationRig station(rig, {{}, {"--silent"}, {}});
    QVERIFY2(station.Failure().isEmpty(), qPrintable(station.Failure()));
    QVERIFY(QFile::remove(station.Port(2)));
    const QString image = rig.WriteFile("image.bin", ChipPattern(Code1.Size));
    const QString db = rig.FilePath("history.db");
    const CliRig::Result result =
        rig.Run(QStringList{"station"} + station.PortArguments() + QStringList{"--history", db, "program", image});
    // The line failed: that stays the exit status.
    QVERIFY2(result.exitCode == 2, qPrintable(result.Describe()));
    const QString out = QString::fromLocal8Bit(result.out);
    for (const QString unit : {"unitB", "unitC"}) {
      QVERIFY2(out.contains(unit + "  chip 1: not started"), qPrintable(out));
      QCOMPARE(TableLine(result, unit), unit + " 0 0 0 - not started");
    }
    QCOMPARE(TableLine(result, "unitA"), QString("unitA 1 1 0 100.0 succeeded"));
    // The yield is 1 of 1, since units that were not started do not lower it, but the last column
    // still shows that the run was not a full success.
    QCOMPARE(TableLine(result, "total"), QString("total 1 1 0 100.0 not started"));

    // A single run whose port cannot be opened is not started either.
    const CliRig::Result single = rig.Run({"--port", station.Port(2), "--history", db, "program", image});
    QVERIFY2(single.exitCode == 2, qPrintable(single.Describe()));
    // Units B and C and the single run make three.
    QCOMPARE(Results(HistoryRecords(db)), (QStringList{"not started", "not started", "not started", "succeeded"}));
    const CliRig::Result summary = RunCli(rig.Folder(), {"history", "--history", db, "--summary"});
    QVERIFY2(summary.exitCode == 0, qPrintable(summary.Describe()));
    QCOMPARE(summary.OutLines().value(0).simplified(), QString("day device chips passed failed not started yield %"));
    // The three have a column of their own, and the yield stays at 100.0. The day in front is cut
    // off, as it changes.
    QCOMPARE(summary.OutLines().value(1).simplified().section(' ', 1), QString("AT89C52 1 1 0 3 100.0"));
  }

  void aKilledWorkerLeavesItsChipInterruptedAndItsNumberTaken() {
    CliRig rig(Chip16K);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    StationRig station(rig, {SlowUnit});
    QVERIFY2(station.Failure().isEmpty(), qPrintable(station.Failure()));
    const QString image = rig.WriteFile("image.bin", ChipPattern(Chip16K.Size));
    const QString db = rig.FilePath("history.db");
    const QString next = rig.FilePath("next.txt");
    const QStringList serial{"--serial", "7F0:2:1000", "--serial-file", next};
    QProcess& cli = rig.Start(QStringList{"station"} + station.PortArguments() +
                              QStringList{"--history", db, "program", image} + serial);
    QVERIFY(WaitForBlocks(station.Unit(0)));
    const QList<pid_t> workers = ChildrenOf(cli.processId());
    // One unit means one worker, so the station's only child is the process to kill.
    QCOMPARE(workers.size(), 1);
    ::kill(workers[0], SIGKILL);
    const CliRig::Result result = FinishedResult(cli, 10000);
    QVERIFY2(result.exitCode == 2, qPrintable(result.Describe()));
    const QString out = QString::fromLocal8Bit(result.out);
    QVERIFY2(out.contains("unitA  error: the worker died (signal 9, Killed) while programming"), qPrintable(out));
    QVERIFY2(out.contains("unitA  chip 1, serial 1000: interrupted"), qPrintable(out));
    // Unlike a unit that was not started, this one had a chip in work, so it counts as one chip,
    // failed.
    QCOMPARE(TableLine(result, "unitA"), QString("unitA 1 0 1 0.0 communication failure"));

    const QList<ChipRecord> records = HistoryRecords(db);
    QCOMPARE(records.size(), 1);
    const ChipRecord& r = records[0];
    // The worker died before it could settle its number, which therefore stays reserved, neither
    // committed nor returned.
    QCOMPARE((QStringList{r.result, r.serialState, r.device, r.firmware, r.file}),
             (QStringList{"interrupted", "reserved", "27C128", "QUORVEN V1.0", image}));
    QCOMPARE(r.serial, std::optional<uint64_t>(1000));
    QCOMPARE(r.exitCode, 2);
    QCOMPARE((QStringList{r.unit, r.serialEncoding, r.filePath}), (QStringList{"unitA", "bin-le", image}));
    QCOMPARE(r.round, std::optional<int>(1));
    QCOMPARE(r.serialAddress, std::optional<int32_t>(SerialAddress));
    QVERIFY(!r.runId.isEmpty());
    QVERIFY2(r.commandLine.contains("--unit unitA --run " + r.runId + " --round 1"), qPrintable(r.commandLine));
    QVERIFY(!r.steps.isEmpty());
    QCOMPARE(r.steps.last().name + " " + r.steps.last().result, QString("Programming ... interrupted"));

    // The number may be in the chip: the next chip gets another.
    const CliRig::Result after = rig.Run(QStringList{"program", image} + serial);
    QVERIFY2(after.exitCode == 0, qPrintable(after.Describe()));
    const QByteArray written = rig.sim.ChipImage().mid(SerialAddress, 2);
    // The low byte comes first: 1001 is 3E9H, stored as E9 03. The same --serial with its start of
    // 1000 is given again and must not set the count back.
    QCOMPARE(uchar(written[0]) | (uchar(written[1]) << 8), 1001);
  }

  // The worker outlives its station in the middle of a chip. It has to notice that, end the
  // session with the unit and record the chip as stopped instead of programming on to the end.
  void aWorkerWhoseStationDiedClosesItsSessionAndCommitsNothing() {
    CliRig rig(Chip16K);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    StationRig station(rig, {SlowUnit});
    QVERIFY2(station.Failure().isEmpty(), qPrintable(station.Failure()));
    const QString image = rig.WriteFile("image.bin", ChipPattern(Chip16K.Size));
    const QString db = rig.FilePath("history.db");
    QProcess& cli = rig.Start(QStringList{"station"} + station.PortArguments() + QStringList{"--history", db, "program", image});
    QVERIFY(WaitForBlocks(station.Unit(0)));
    ::kill(pid_t(cli.processId()), SIGKILL);
    QVERIFY(cli.waitForFinished(10000));
    // The worker's own record is the last thing it does.
    QVERIFY2(WaitFor([&] { return !HistoryRecords(db).isEmpty(); }, 10000), "the worker wrote no record");
    QCOMPARE(Results(HistoryRecords(db)), QStringList{"stopped"});
    const QList<QByteArray> frames = station.Unit(0).Frames();
    // A full run would take 4 + 2 x 64 = 132 frames, two for each block, so a smaller number shows
    // that it broke off early.
    QVERIFY2(frames.size() < 4 + 2 * 64, "the unit's run stopped before its last block");
    QCOMPARE(frames.mid(frames.size() - 2), EndSessionFrames());
  }

  void eventsWithNoReaderEndTheRunAsAFault_data() {
    QTest::addColumn<bool>("pipe");
    QTest::newRow("a pipe whose reader is gone") << true;
    QTest::newRow("stdout closed") << false;
  }
  void eventsWithNoReaderEndTheRunAsAFault() {
    QFETCH(bool, pipe);
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const QString image = rig.WriteFile("image.bin", ChipPattern(Code1.Size));
    int ends[2];
    // The local flag named pipe hides the library function, hence the leading colons.
    QVERIFY(::pipe(ends) == 0);
    ::close(ends[0]);
    QProcess cli;
    cli.setWorkingDirectory(rig.Folder());
    // This runs in the child between fork and exec, so the test's own stdout stays as it is. The
    // read end was closed before the start and nobody holds it, so the first write to the pipe
    // fails.
    cli.setChildProcessModifier([&] {
      if (pipe)
        ::dup2(ends[1], STDOUT_FILENO);
      else
        ::close(STDOUT_FILENO);
    });
    cli.start(QUORVEN_CLI_PATH, {"--events", "--port", rig.sim.LinkPath(), "program", image});
    const CliRig::Result result = FinishedResult(cli, 30000);
    ::close(ends[1]);
    // The run must end with status 3 and a message, not die of SIGPIPE, which is what a write to
    // such a pipe does by default.
    QVERIFY2(result.exitCode == 3, qPrintable(result.Describe()));
    QVERIFY2(result.err.contains(pipe ? "standard output cannot be written: Broken pipe" : "standard output is closed"),
             qPrintable(result.Describe()));
    // Found, at most: no session was opened for a run nobody watches.
    QCOMPARE(rig.sim.Frames().size(), pipe ? 1 : 0);
  }
};

QTEST_MAIN(StationWorkersTest)
#include "tst_station_workers.moc"

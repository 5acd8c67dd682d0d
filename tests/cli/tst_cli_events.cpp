/*
 * Runs the program with --events and checks the lines it prints, first against the schema and then
 * for their order and content. Events turns the output into objects, and the tests walk through
 * them from the run event to the exit event. The cases cover passing, failing, broken-off, stopped
 * and refused runs as well as a job. The last test reads the run ids from a station's log instead.
 */
#include <QtTest/QtTest>
#include <csignal>

#include "app/DeviceInfo.h"
#include "tests/cli/CliFixtures.h"
#include "tests/cli/CliRig.h"
#include "tests/ops/FunctionRig.h"

namespace {

const QList<int> EraseBlankProgramVerify{1, 2, 3, 4};

// The faults of every line against the shipped schema; empty when there are none.
QString SchemaFaults(const QByteArray& lines, const QString& folder) {
  // The checker takes a file name, so the lines are first put into the run folder.
  QFile file(folder + "/events.jsonl");
  if (!file.open(QIODevice::WriteOnly) || file.write(lines) != lines.size()) return "cannot write " + file.fileName();
  // Closing writes out what QFile still holds back; otherwise the checker could read a file that
  // is cut short.
  file.close();
  QProcess check;
  // The system's Python, which holds the install step's python3-jsonschema
  // whatever other Python comes first on the PATH.
  check.start("/usr/bin/python3", {QUORVEN_SOURCE_DIR "/tests/cli/check_json_lines.py",
                          QUORVEN_SOURCE_DIR "/docs/events.schema.json", file.fileName()});
  if (!check.waitForFinished(30000)) return "the schema check did not end: " + check.errorString();
  if (check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0) return {};
  return QString::fromUtf8(check.readAllStandardOutput() + check.readAllStandardError());
}

// A line that is not a JSON object becomes an empty object here without complaint, so the tests
// call SchemaFaults on the output first.
QList<QJsonObject> Events(const QByteArray& out) {
  QList<QJsonObject> events;
  for (const QByteArray& line : out.split('\n'))
    if (!line.isEmpty()) events << QJsonDocument::fromJson(line).object();
  return events;
}

}  // namespace

// --events is read by programs: each line holds to the shipped schema, a
// run opens with what it is and closes with its exit, and every step and
// chip ends with a word a program can switch on.
class CliEventsTest : public QObject {
  Q_OBJECT

private slots:
  void aRunTellsItselfAndHowEachStepEnded_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("simOptions");
    QTest::addColumn<bool>("portMissing");
    // The number of log lines of the unit to wait for before the run is interrupted; 0 lets the
    // run end by itself.
    QTest::addColumn<int>("stopAtFrame");
    // 0 when the chip passed, 1 when the chip itself failed, 2 when the unit could not be worked
    // with, and 130 after an interrupt, which is 128 plus SIGINT's number 2.
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("stepOutcomes");
    QTest::addColumn<QString>("chipOutcome");
    QTest::newRow("passing") << "auto" << QStringList() << false << 0 << 0 << QStringList{"ok", "ok", "ok", "ok"}
                             << "ok";
    // The cell at 100H stays at 12H whatever is done to it. Erasing still ends well, the blank
    // check finds the cell, and programming and verifying never begin, so there are two outcomes
    // and not four.
    QTest::newRow("failing blank check") << "auto" << QStringList{"--stuck", "0x100=0x12"} << false << 0 << 1
                                         << QStringList{"ok", "chip"} << "chip";
    // The connection goes away during the first step, which tells it as lost. A unit that is there
    // but does not answer, as in the next row, is told as communication.
    QTest::newRow("line pulled") << "program" << QStringList{"--hangup-after", "8"} << false << 0 << 2
                                 << QStringList{"lost"} << "lost";
    QTest::newRow("silent to writes") << "program" << QStringList{"--silent-to", "W"} << false << 0 << 2
                                      << QStringList{"communication"} << "communication";
    // No step begins, so the list of outcomes is empty, but the chip still gets its closing word.
    QTest::newRow("no unit") << "program" << QStringList() << true << 0 << 2 << QStringList() << "not_started";
    // Slow writes, so that the stop lands in the middle of the block loop.
    QTest::newRow("stopped") << "program" << QStringList{"--delay", "W:10"} << false << 12 << 130
                             << QStringList{"stopped"} << "stopped";
  }
  void aRunTellsItselfAndHowEachStepEnded() {
    QFETCH(QString, command);
    QFETCH(QStringList, simOptions);
    QFETCH(bool, portMissing);
    QFETCH(int, stopAtFrame);
    QFETCH(int, exitCode);
    QFETCH(QStringList, stepOutcomes);
    QFETCH(QString, chipOutcome);
    CliRig rig(Code1, simOptions, {}, EraseBlankProgramVerify);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const QByteArray image = ChipPattern(Code1.Size);
    const QString file = rig.WriteFile("image.bin", image);
    const QString port = portMissing ? rig.FilePath("no-such-port") : rig.sim.LinkPath();
    const QStringList args{"--events", "--port", port, command, file};
    CliRig::Result result;
    if (stopAtFrame > 0) {
      // Started without waiting, because the signal has to be sent while the program is working.
      QProcess& cli = rig.Start(args);
      // The unit's log shows how far the run has come, which is more dependable than waiting for a
      // fixed time.
      QVERIFY(WaitFor([&] { return rig.sim.LogLines().size() >= stopAtFrame; }, 20000));
      ::kill(pid_t(cli.processId()), SIGINT);
      result = FinishedResult(cli, 20000);
    } else {
      result = rig.Run(args);
    }
    QVERIFY2(result.exitCode == exitCode, qPrintable(result.Describe()));
    const QString faults = SchemaFaults(result.out, rig.Folder());
    QVERIFY2(faults.isEmpty(), qPrintable(faults + "\n" + result.Describe()));

    const QList<QJsonObject> events = Events(result.out);
    QVERIFY(events.size() >= 3);
    const QJsonObject run = events.first();
    QCOMPARE(run["event"].toString(), QString("run"));
    QCOMPARE(run["command"].toString(), command);
    QCOMPARE(run["device"].toString(), Code1.Name);
    QCOMPARE(run["file"].toString(), file);
    QCOMPARE(run["image_sha256"].toString(), QString(QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex()));
    // The options are the whole argument list in its order, with --events, the port and the
    // command in it.
    QCOMPARE(run["options"].toArray().toVariantList(), QVariantList(args.begin(), args.end()));
    QVERIFY(!QUuid::fromString(run["run_id"].toString()).isNull());
    QCOMPARE(events.last()["event"].toString(), QString("exit"));
    QCOMPARE(events.last()["exit_code"].toInt(), exitCode);

    // Each step begun ends before the next begins.
    QStringList outcomes;
    // A step event opens a step and a message event closes it. Step, message, step is fine; step,
    // step fails, and so does a message with no step before it.
    bool stepOpen = false;
    for (const QJsonObject& e : events) {
      const QString kind = e["event"].toString();
      if (kind == "step") {
        QVERIFY2(!stepOpen, "a step began before the one before it ended");
        stepOpen = true;
      } else if (kind == "message") {
        QVERIFY2(stepOpen, "a step ended that had not begun");
        stepOpen = false;
        outcomes << e["outcome"].toString();
      } else if (kind == "chip") {
        QVERIFY2(!stepOpen, "the chip ended with a step still open");
        QCOMPARE(e["outcome"].toString(), chipOutcome);
      }
    }
    // Comparing the whole list also proves that no further step ran after the one that failed.
    QCOMPARE(outcomes, stepOutcomes);
  }

  // A job's run names the job on every line, so that a reader joining late
  // still knows which released image each step belongs to.
  void aJobsRunNamesTheJobOnEveryLine() {
    CliRig rig(Code1, {}, {}, EraseBlankProgramVerify);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const QByteArray image = ChipPattern(Code1.Size);
    rig.WriteFile("image.bin", image);
    // The job's commands come first on their line, before any --port.
    const auto runHere = [&rig](const QStringList& args) {
      QProcess cli;
      cli.setProcessEnvironment(rig.environment);
      cli.setWorkingDirectory(rig.Folder());
      cli.start(QUORVEN_CLI_PATH, args);
      return FinishedResult(cli, 60000);
    };
    const CliRig::Result made = runHere({"job", "create", "line.qjob", "--device", Code1.Name, "image.bin"});
    QVERIFY2(made.exitCode == 0, qPrintable(made.Describe()));
    // Name and digest are taken from the job file as the program wrote it; the image's hash in the
    // stamp below is worked out by the test itself.
    const QJsonObject job = QJsonDocument::fromJson(FileBytes(rig.FilePath("line.qjob"))).object();

    // Neither device nor image is named here; both have to come from the job.
    const CliRig::Result result = runHere({"job", "run", "line.qjob", "--events", "--port", rig.sim.LinkPath()});
    QVERIFY2(result.exitCode == 0, qPrintable(result.Describe()));
    const QString faults = SchemaFaults(result.out, rig.Folder());
    QVERIFY2(faults.isEmpty(), qPrintable(faults + "\n" + result.Describe()));
    const QJsonObject stamp{{"name", job["name"]}, {"digest", job["digest"]},
                            {"image_sha256", QString(QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex())}};
    const QList<QJsonObject> events = Events(result.out);
    QVERIFY(events.size() >= 3);
    // Whole objects are compared, so a missing member fails as well as one too many. The run and
    // exit events are held to it too.
    for (const QJsonObject& e : events) QCOMPARE(e["job"].toObject(), stamp);
  }

  // A run refused before its file is read still opens with its run event,
  // the unknown told as null.
  void aRefusedRunTellsWhatItKnew() {
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    // Both the device and the file are unknown. The null hash below shows that no image had been
    // read when the run was refused.
    const CliRig::Result result = rig.Run({"--events", "--device", "NO-SUCH-CHIP", "program", "missing.bin"});
    QVERIFY2(result.exitCode == 3, qPrintable(result.Describe()));
    const QString faults = SchemaFaults(result.out, rig.Folder());
    QVERIFY2(faults.isEmpty(), qPrintable(faults + "\n" + result.Describe()));
    const QList<QJsonObject> events = Events(result.out);
    // Exactly run, error and exit: no step and no chip event, as the work never began.
    QCOMPARE(events.size(), 3);
    QCOMPARE(events[0]["event"].toString(), QString("run"));
    QVERIFY(events[0]["device"].isNull());
    QVERIFY(events[0]["image_sha256"].isNull());
    QCOMPARE(events[1]["event"].toString(), QString("error"));
    QCOMPARE(events[2]["event"].toString(), QString("exit"));
    // A refused run must not have sent the unit a single frame.
    QVERIFY(rig.sim.Frames().isEmpty());
  }

  // A station's workers tell the station's one run; the next station is another.
  void aStationsWorkersShareItsRunId() {
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    // The rig has one unit, and a station needs a second for two workers to share a run id.
    SimUnit second({"--size", "2048"});
    QVERIFY2(second.IsRunning(), qPrintable(second.Errors()));
    const QString image = rig.WriteFile("image.bin", ChipPattern(Code1.Size));
    const QString log = rig.FilePath("station.log");
    QStringList ids;
    // Both stations write to the same log, the second after the first, so the ids of the first
    // station come first.
    for (int station = 0; station < 2; ++station) {
      const CliRig::Result result = rig.Run({"station", "--port", rig.sim.LinkPath(), "--port", second.LinkPath(),
                                             "--no-history", "--log", log, "program", image});
      QVERIFY2(result.exitCode == 0, qPrintable(result.Describe()));
    }
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QRegularExpression runId("--run (\\S+)");
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n'))
      if (const QRegularExpressionMatch m = runId.match(line); m.hasMatch()) ids << m.captured(1);
    // Two stations with two workers each give four ids: 0 and 1 belong to the first station, 2 and
    // 3 to the second.
    QCOMPARE(ids.size(), 4);
    QCOMPARE(ids[0], ids[1]);
    QCOMPARE(ids[2], ids[3]);
    QVERIFY(ids[0] != ids[2]);
  }
};

QTEST_MAIN(CliEventsTest)
#include "tst_cli_events.moc"

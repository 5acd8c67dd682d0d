/*
 * Checks that a station given a job file behaves as one given the same options by hand, and that
 * it refuses to run when the job no longer holds. Each test sets up a rig and its units, makes
 * line.qjob through the real "job create" command, runs it, and then looks at the units' frames,
 * the serial number file and the history. A refused run must leave no new trace in these, so an
 * empty frame log counts as much as the exit code. MakeProgramVerifyJob has to run before the
 * station, since it writes the image as well as the job.
 */
#include <QtTest/QtTest>

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "app/DeviceInfo.h"
#include "production/History.h"
#include "tests/cli/CliFixtures.h"
#include "tests/cli/CliRig.h"
#include "tests/cli/StationRig.h"
#include "tests/ops/FunctionRig.h"

namespace {

// A four-byte number at hex 7FC, counted from 1000. Two good chips take 1000 and 1001 and leave
// 1002 in next.txt, the value several tests look for.
const QStringList SerialOptions{"--serial", "7FC:4:1000", "--serial-file", "next.txt"};

// line.qjob in the rig's folder, made from image.bin with the steps Program, Verify.
bool MakeProgramVerifyJob(CliRig& rig, const QStringList& extra) {
  // The image must exist first, because the job records its digest when it is made.
  rig.WriteFile("image.bin", ChipPattern(Code1.Size));
  const CliRig::Result made =
      RunCli(rig.Folder(), QStringList{"job", "create", "line.qjob", "--device", "AT89C52", "--steps", "program,verify",
                                       "image.bin"} +
                               extra);
  // The caller's QVERIFY only shows that this returned false, so the command's own output is
  // printed here.
  if (made.exitCode != 0) qWarning("%s", qPrintable(made.Describe()));
  return made.exitCode == 0;
}

// Which unit got which serial number is the race of their reservations:
// the units' frame logs are compared as a set.
QStringList FrameSets(StationRig& station, int units) {
  // Sorting takes away which unit had which listing but keeps duplicates, so two units that were
  // sent the same number would still differ from the reference.
  QStringList listings;
  for (int k = 0; k < units; ++k) listings << Listing(station.Unit(k).Frames());
  std::sort(listings.begin(), listings.end());
  return listings;
}

}  // namespace

// A station runs a production job on every unit: the job's words in each
// worker, checked before every chip, as the same station given the options.
class StationJobsTest : public QObject {
  Q_OBJECT

private slots:
  void aJobOnTwoUnitsSendsWhatItsOptionsSend() {
    // The sequence Program, Verify is set up as the folder's own here, because "auto" takes its
    // steps from there and not from a job.
    CliRig optionsRig(Code1, {}, {}, ProgramVerify);
    QVERIFY2(optionsRig.Failure().isEmpty(), qPrintable(optionsRig.Failure()));
    StationRig optionUnits(optionsRig, {{}, {}});
    QVERIFY2(optionUnits.Failure().isEmpty(), qPrintable(optionUnits.Failure()));
    optionsRig.WriteFile("image.bin", ChipPattern(Code1.Size));
    const CliRig::Result options = RunCli(optionsRig.Folder(), QStringList{"station"} + optionUnits.PortArguments() +
                                                                   QStringList{"--no-history", "--device", "AT89C52",
                                                                               "auto", "image.bin"} +
                                                                   SerialOptions);
    QVERIFY2(options.exitCode == 0, qPrintable(options.Describe()));

    // The folder's own Auto sequence is not the job's.
    CliRig jobRig(Code1, {}, {}, {2, 3, 4});
    QVERIFY2(jobRig.Failure().isEmpty(), qPrintable(jobRig.Failure()));
    StationRig jobUnits(jobRig, {{}, {}});
    QVERIFY2(jobUnits.Failure().isEmpty(), qPrintable(jobUnits.Failure()));
    QVERIFY(MakeProgramVerifyJob(jobRig, SerialOptions));
    const QString db = jobRig.FilePath("h.db");
    const CliRig::Result job =
        RunCli(jobRig.Folder(), QStringList{"station", "--job", "line.qjob"} + jobUnits.PortArguments() +
                                    QStringList{"--history", db, "--operator", "Ana", "--json"});
    QVERIFY2(job.exitCode == 0, qPrintable(job.Describe()));

    // Two empty logs would also be equal, so this first makes sure that something was sent at all.
    QVERIFY(!jobUnits.Unit(0).Frames().isEmpty());
    // The two stations ran in separate folders with separate serial files, so both started at 1000
    // and their sets of frames can be compared directly.
    QCOMPARE(FrameSets(jobUnits, 2), FrameSets(optionUnits, 2));
    QCOMPARE(FileText(jobRig.FilePath("next.txt")), QByteArray("1002\n"));

    const QString digest = ReadJson(jobRig.FilePath("line.qjob"))["digest"].toString();
    // The hash is worked out here from the pattern and not read from the job, so a wrong hash in
    // the job file would not confirm itself.
    const QString sha =
        QString(QCryptographicHash::hash(ChipPattern(Code1.Size), QCryptographicHash::Sha256).toHex());
    const QJsonObject stamp = QJsonDocument::fromJson(job.out).object()["job_stamp"].toObject();
    QCOMPARE(stamp["name"].toString(), QString("line"));
    QCOMPARE(stamp["digest"].toString(), digest);
    QCOMPARE(stamp["image_sha256"].toString(), sha);
    const QList<ChipRecord> records = HistoryRecords(db);
    QCOMPARE(records.size(), 2);
    for (const ChipRecord& r : records) {
      QCOMPARE(r.job, QString("line"));
      QCOMPARE(r.jobDigest, digest);
      QCOMPARE(r.imageSha256, sha);
      QCOMPARE(r.operatorText, QString("Ana"));
      // The history shows the worker's own words: the station starts "job run" for each unit
      // rather than spelling out the job's options.
      QVERIFY2(r.commandLine.contains("job run line.qjob"), qPrintable(r.commandLine));
    }
  }

  // Every chip's event carries the job, as the station's log shows it.
  void eachUnitsChipEventCarriesTheJob() {
    CliRig rig(Code1, {}, {}, ProgramVerify);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    StationRig station(rig, {{}});
    QVERIFY2(station.Failure().isEmpty(), qPrintable(station.Failure()));
    QVERIFY(MakeProgramVerifyJob(rig, SerialOptions));
    // This is one worker's run without a station around it, with the unit, run and round given by
    // hand as extra options.
    const CliRig::Result result = RunCli(rig.Folder(), {"job", "run", "line.qjob", "--port", station.Port(0), "--events",
                                                        "--unit", "unitA", "--run", "R1", "--round", "3"});
    QVERIFY2(result.exitCode == 0, qPrintable(result.Describe()));
    QJsonObject chip;
    for (const QString& line : result.OutLines()) {
      const QJsonObject event = QJsonDocument::fromJson(line.toUtf8()).object();
      // Should no chip event come, the object stays empty and the comparisons below fail.
      if (event["event"].toString() == "chip") chip = event;
    }
    QCOMPARE(chip["job"].toObject()["name"].toString(), QString("line"));
    QCOMPARE(chip["unit"].toString(), QString("unitA"));
  }

  void aChangedImageReachesNoUnit() {
    CliRig rig(Code1, {}, {}, ProgramVerify);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    StationRig station(rig, {{}, {}});
    QVERIFY2(station.Failure().isEmpty(), qPrintable(station.Failure()));
    QVERIFY(MakeProgramVerifyJob(rig, SerialOptions));
    QByteArray changed = ChipPattern(Code1.Size);
    // XOR with a value other than zero always changes the byte, whatever the pattern holds there.
    // One byte of the image is enough to break the job's hash.
    changed[0x123] = char(changed[0x123] ^ 0x5A);
    rig.WriteFile("image.bin", changed);
    const CliRig::Result result = RunCli(rig.Folder(), QStringList{"station", "--job", "line.qjob", "--no-history"} +
                                                           station.PortArguments());
    // 3 stands for a run refused before it began, apart from the 1 of a failed chip and the 2 of a
    // lost unit.
    QCOMPARE(result.exitCode, 3);
    QVERIFY2(result.err.contains("the image has changed since the job was made"), qPrintable(result.Describe()));
    QVERIFY2(result.err.contains("Nothing was sent."), qPrintable(result.Describe()));
    for (int k : {0, 1}) QVERIFY2(station.Unit(k).Frames().isEmpty(), "nothing may reach any unit");
    // The check also has to come before a serial number is reserved, or a refused run would use up
    // numbers.
    QVERIFY(!QFile::exists(rig.FilePath("next.txt")));
  }

  // Checked before every round: an image replaced between two rounds stops
  // the station before the second round's first frame.
  void anImageReplacedBetweenRoundsStopsTheNext() {
    CliRig rig(Code1, {}, {}, ProgramVerify);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    StationRig station(rig, {{}, {}});
    QVERIFY2(station.Failure().isEmpty(), qPrintable(station.Failure()));
    QVERIFY(MakeProgramVerifyJob(rig, SerialOptions));
    QProcess& cli = rig.Start(QStringList{"station", "--job", "line.qjob", "--no-history", "--repeat"} +
                              station.PortArguments());
    QByteArray err;
    QVERIFY2(WaitForRoundPrompt(cli, err, 1), err.constData());
    // The prompt appears only after the round is over, so these counts are final for round 1 and
    // any later frame belongs to round 2.
    const qsizetype framesA = station.Unit(0).Frames().size(), framesB = station.Unit(1).Frames().size();
    QByteArray changed = ChipPattern(Code1.Size);
    // The test rests on the pattern holding something other than 0 at this place; otherwise the
    // image would be unchanged and the second round would run.
    changed[0x10] = 0;
    rig.WriteFile("image.bin", changed);
    cli.write("\n");
    const CliRig::Result result = FinishedResult(cli, 60000);
    QCOMPARE(result.exitCode, 3);
    // Text read while waiting for the prompt sits in err and the rest in the result, so the
    // message is looked for in both together.
    QVERIFY2((err + result.err).contains("the image has changed since the job was made"), qPrintable(result.Describe()));
    QCOMPARE(station.Unit(0).Frames().size(), framesA);
    QCOMPARE(station.Unit(1).Frames().size(), framesB);
    // Round 1 used 1000 and 1001. The stopped round must not have reserved a number, so the file
    // still says 1002.
    QCOMPARE(FileText(rig.FilePath("next.txt")), QByteArray("1002\n"));
  }

  // The job's units, when no --port is given; and the numbers from the job's list.
  void theJobNamesItsUnitsAndItsList() {
    CliRig rig(Code1, {}, {}, ProgramVerify);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    StationRig station(rig, {{}, {}});
    QVERIFY2(station.Failure().isEmpty(), qPrintable(station.Failure()));
    // Three numbers for two units, so that one must be left over and its line untouched.
    rig.WriteFile("serials.csv", "7001\n7002\n7003\n");
    // A unit's path is kept relative to the job, so that the job's folder may move.
    QVERIFY(MakeProgramVerifyJob(rig, {"--units", "./unitA," + station.Port(1), "--serial", "7FC:4", "--serial-encoding", "bcd",
                          "--serial-list", "serials.csv"}));
    const QJsonObject json = ReadJson(rig.FilePath("line.qjob"));
    // Unit A was given as a relative path and unit B as the rig's port path; both are stored
    // relative to the job's folder.
    QCOMPARE(json["units"].toVariant().toStringList(), (QStringList{"./unitA", "./unitB"}));
    QCOMPARE(json["serial"].toObject()["list"].toString(), QString("serials.csv"));

    // Running from another folder shows that the units and the list are found from the job and not
    // from the current folder, where neither exists.
    const QString elsewhere = QDir(rig.Folder()).filePath("elsewhere");
    QVERIFY(QDir().mkpath(elsewhere));
    const CliRig::Result result =
        RunCli(elsewhere, {"station", "--job", "../line.qjob", "--folder", "..", "--no-history"});
    QVERIFY2(result.exitCode == 0, qPrintable(result.Describe()));
    QCOMPARE(TableLine(result, "total"), QString("total 2 2 0 100.0 succeeded"));
    QStringList serials;
    // In BCD each decimal digit takes half a byte, so 7001 in four bytes is 00 00 70 01 and the
    // hex text reads like the number itself.
    for (int k : {0, 1}) serials << station.Unit(k).ChipImage().mid(0x7FC, 4).toHex();
    // Which unit reserves first is open, so only the pair of numbers is compared.
    std::sort(serials.begin(), serials.end());
    QCOMPARE(serials, (QStringList{"00007001", "00007002"}));
    // Used numbers are marked in place, and the third line keeps its old form without a status.
    QCOMPARE(FileText(rig.FilePath("serials.csv")), QByteArray("7001,used\n7002,used\n7003\n"));
  }

  void whatTheJobFixesIsRefusedBesideIt_data() {
    QTest::addColumn<QStringList>("made");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("message");
    QTest::newRow("another device") << QStringList() << QStringList{"--device", "1"}
                                    << "--device would change what the job fixes";
    QTest::newRow("a command") << QStringList() << QStringList{"auto", "image.bin"}
                               << "station --job takes no \"auto\"";
    QTest::newRow("no operator") << QStringList{"--operator-required"} << QStringList()
                                 << "the job line needs the operator's name: give --operator NAME";
    // "--no-port" is no option of the program. It is a mark for the test body, which takes it out
    // and leaves the port arguments away.
    QTest::newRow("no unit") << QStringList() << QStringList{"--no-port"}
                             << "station needs a --port for each unit, or a job that names its units";
  }
  void whatTheJobFixesIsRefusedBesideIt() {
    QFETCH(QStringList, made);
    QFETCH(QStringList, extra);
    QFETCH(QString, message);
    CliRig rig(Code1, {}, {}, ProgramVerify);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    StationRig station(rig, {{}});
    QVERIFY2(station.Failure().isEmpty(), qPrintable(station.Failure()));
    // The options in "made" go into the job when it is created, those in "extra" onto the
    // station's command line, so a row can put its conflict on either side.
    QVERIFY(MakeProgramVerifyJob(rig, SerialOptions + made));
    // removeAll both reports the mark and deletes it, so it never reaches the program.
    const bool noPort = extra.removeAll("--no-port") > 0;
    const CliRig::Result result =
        RunCli(rig.Folder(), QStringList{"station", "--job", "line.qjob", "--no-history"} +
                                 (noPort ? QStringList() : station.PortArguments()) + extra);
    QCOMPARE(result.exitCode, 3);
    QVERIFY2(result.err.contains(message.toUtf8()), qPrintable(result.Describe()));
    // The unit is running and reachable in every row, so an empty log proves a refusal and not a
    // missing device.
    QVERIFY(station.Unit(0).Frames().isEmpty());
  }
};

QTEST_MAIN(StationJobsTest)
#include "tst_station_jobs.moc"

/*
 * Runs the quorven-cli program as a child process against the simulated unit of a CliRig and
 * checks how job files are made, checked, shown and run. Most tests let MakeJob write image.bin
 * and line.qjob into the rig's folder, then alter one thing or add one option and run the command
 * again. They judge the result by the exit code, the text on standard error, the frames the
 * simulator received and whether next.txt, the serial-number file, was touched. A refused command
 * must exit with 3 and leave the frame list empty.
 */
#include <QtTest/QtTest>

#include <QJsonDocument>
#include <QJsonObject>

#include "app/DeviceInfo.h"
#include "production/Job.h"
#include "tests/cli/CliFixtures.h"
#include "tests/cli/CliRig.h"
#include "tests/ops/FunctionRig.h"

namespace {

// The size fits the serial field MakeJob asks for: 7FCH plus 4 bytes is 800H, or 2048, so the
// number fills exactly the end of the chip. A smaller size here would push that field out of the
// chip.
const DeviceInfo Code1AtmelDip{"AT89C52", "Atmel", "DIP", 1, 2048, 0, 0, 0};

// quorven-cli in the rig's folder without the rig's --port: the job's own
// commands take none but run's.
CliRig::Result RunHere(CliRig& rig, const QStringList& args, const QByteArray& input = {}) {
  QProcess process;
  process.setProcessEnvironment(rig.environment);
  process.setWorkingDirectory(rig.Folder());
  process.start(QUORVEN_CLI_PATH, args);
  if (!process.waitForStarted(5000)) return {};
  if (!input.isEmpty()) process.write(input);
  // Gives the child end-of-file on its standard input, so a command that reads from it cannot wait
  // until the time limit.
  process.closeWriteChannel();
  return FinishedResult(process, 60000);
}

// Truncate matters because the changed JSON may be shorter than the old text, whose tail would
// otherwise remain. The file is closed when the function returns, so a child started afterwards
// reads the whole content.
bool WriteJson(const QString& path, const QJsonObject& json) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(QJsonDocument(json).toJson()) > 0;
}

// ReadWrite keeps the rest of the file, where WriteOnly alone would empty it. The length stays the
// same and one byte differs, provided the caller picks a value that is not already there.
bool ChangeFile(const QString& path, qint64 at, char byte) {
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite) || !file.seek(at)) return false;
  return file.write(&byte, 1) == 1;
}

// The job made in the rig's folder from image.bin, with a serial number in
// the last four bytes.
bool MakeJob(CliRig& rig, const QStringList& extra = {}) {
  // The image has to exist before the job is created from it. Its relative name works because
  // RunHere starts the program in the rig's folder.
  rig.WriteFile("image.bin", ChipPattern(Code1AtmelDip.Size));
  // The address is hexadecimal and START is decimal, so the first chip gets the number 1000 at
  // 7FCH. The extra options go last, which lets a test add its own without repeating these.
  const CliRig::Result made = RunHere(rig, QStringList{"job", "create", "line.qjob", "--device", "AT89C52", "image.bin",
                                                       "--serial", "7FC:4:1000", "--serial-file", "next.txt"} +
                                               extra);
  // Puts the failed command's output in the test log, as the caller only learns that the job was
  // not made.
  if (made.exitCode != 0) qWarning("%s", qPrintable(made.Describe()));
  return made.exitCode == 0;
}

}  // namespace

// A production job pins the image, the device, the sequence and the serial
// scheme; it runs as the same options would, and anything that changed since
// it was made stops it before a frame is sent.
class CliJobsTest : public QObject {
  Q_OBJECT

private slots:
  // Each row names one mutation and the message that both job check and job run must then give.
  void aChangedJobOrImageSendsNothing_data() {
    QTest::addColumn<QString>("mutation");
    QTest::addColumn<QString>("message");
    QTest::newRow("one byte of the image") << "image" << "the image has changed since the job was made";
    QTest::newRow("a field edited by hand") << "field" << "its digest does not match its content";
    QTest::newRow("the digest removed") << "digest" << "the job has no digest";
    QTest::newRow("an unknown version") << "version" << "the job is of version 3; this quorven-cli reads job versions 1 and 2";
    QTest::newRow("the device record changed") << "device"
                                               << "the catalogue's record of AT89C52 has changed since the job was made";
  }
  void aChangedJobOrImageSendsNothing() {
    QFETCH(QString, mutation);
    QFETCH(QString, message);
    CliRig rig(Code1AtmelDip, {}, {}, ProgramVerify);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    QVERIFY(MakeJob(rig));
    // The untouched job has to pass first; otherwise the refusal below could have a cause other
    // than the mutation.
    QCOMPARE(RunHere(rig, {"job", "check", "line.qjob"}).exitCode, 0);

    const QString jobPath = rig.FilePath("line.qjob");
    QJsonObject job = ReadJson(jobPath);
    // Offset 123H lies well before the serial field at 7FCH, so it is the image's own data that
    // changes.
    if (mutation == "image") QVERIFY(ChangeFile(rig.FilePath("image.bin"), 0x123, 0x5A));
    if (mutation == "field") {
      // toObject returns a copy, so the edited object has to be put back into the job. The digest
      // is left as it was and no longer matches the content.
      QJsonObject image = job["image"].toObject();
      image["buffer_offset"] = "10";
      job["image"] = image;
    }
    if (mutation == "digest") job.remove("digest");
    // The old digest stays in the file here too, yet the message expected is the one about the
    // version.
    if (mutation == "version") job["quorven_job"] = 3;
    // For the device row the job goes back with the content it was read with; the difference is
    // made in the catalogue below.
    if (mutation != "image") QVERIFY(WriteJson(jobPath, job));
    if (mutation == "device") {
      DeviceInfo changed = Code1AtmelDip;
      // The name stays AT89C52, so the job still finds its device, but the record now says 4096
      // bytes instead of 2048.
      changed.Size = 4096;
      rig.WriteFile("quorven.dev", CatalogueLine(changed));
    }

    const CliRig::Result check = RunHere(rig, {"job", "check", "line.qjob"});
    QCOMPARE(check.exitCode, 3);
    QVERIFY2(check.err.contains(message.toUtf8()), qPrintable(check.Describe()));
    const CliRig::Result run = rig.Run({"job", "run", "line.qjob", "--port", rig.sim.LinkPath()});
    QCOMPARE(run.exitCode, 3);
    QVERIFY2(run.err.contains(message.toUtf8()), qPrintable(run.Describe()));
    QVERIFY2(rig.sim.Frames().isEmpty(), "nothing may reach the unit");
    // A refused run must not use up a serial number. The check also shows that creating the job
    // does not make this file.
    QVERIFY(!QFile::exists(rig.FilePath("next.txt")));
  }

  // Byte for byte what the options the job was made from send, serial number included.
  void aJobRunsAsItsOptions() {
    // This folder's own Auto sequence differs on purpose from the steps given to the job. If the
    // run followed auto.cfg instead of the job, its frames would differ from those of the second
    // rig.
    CliRig jobRig(Code1AtmelDip, {}, {}, {2, 3, 4});
    QVERIFY2(jobRig.Failure().isEmpty(), qPrintable(jobRig.Failure()));
    QVERIFY(MakeJob(jobRig, {"--steps", "program,verify", "--skip-blank"}));
    const CliRig::Result job = jobRig.Run({"job", "run", "line.qjob", "--port", jobRig.sim.LinkPath(), "--json"});
    QVERIFY2(job.exitCode == 0, qPrintable(job.Describe()));

    // The second rig has the same chip and, through ProgramVerify, the sequence that the job
    // spells out as program,verify. Image, START and --skip-blank are the same too, so the frames
    // have to be equal.
    CliRig optionsRig(Code1AtmelDip, {}, {}, ProgramVerify);
    QVERIFY2(optionsRig.Failure().isEmpty(), qPrintable(optionsRig.Failure()));
    const QString image = optionsRig.WriteFile("image.bin", ChipPattern(Code1AtmelDip.Size));
    const CliRig::Result options = optionsRig.Run({"--device", "AT89C52", "auto", image, "--skip-blank", "--serial",
                                                   "7FC:4:1000", "--serial-file", optionsRig.FilePath("next.txt")});
    QVERIFY2(options.exitCode == 0, qPrintable(options.Describe()));

    // Two empty lists would also compare equal, so the job must be seen to have sent something.
    QVERIFY(!jobRig.sim.Frames().isEmpty());
    QCOMPARE(jobRig.sim.Frames(), optionsRig.sim.Frames());
    // The number 1000 is 3E8H, which a four-byte little-endian field holds as E8 03 00 00.
    QCOMPARE(jobRig.sim.ChipImage().mid(0x7FC, 4), QByteArray::fromHex("e8030000"));
    // The folder's own Auto sequence is not the job's, and stays as it was.
    QCOMPARE(FileText(jobRig.FilePath("auto.cfg")), AutoFile({2, 3, 4}));

    const QJsonObject report = QJsonDocument::fromJson(job.out).object();
    const QJsonObject stamp = report["job"].toObject();
    // No name was given to job create, and the report shows the job file's name without its
    // suffix.
    QCOMPARE(stamp["name"].toString(), QString("line"));
    QCOMPARE(stamp["digest"].toString(), ReadJson(jobRig.FilePath("line.qjob"))["digest"].toString());
    // The hash is that of the image file as it lies on disk, not of the chip's content with the
    // serial number written in.
    QCOMPARE(stamp["image_sha256"].toString(),
             QString(QCryptographicHash::hash(ChipPattern(Code1AtmelDip.Size), QCryptographicHash::Sha256).toHex()));
  }

  // Checked again before every chip: an image replaced during a run stops it
  // before the next chip's first frame.
  void anImageReplacedBetweenChipsStopsTheNext() {
    CliRig rig(Code1AtmelDip, {}, {}, ProgramVerify);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    QVERIFY(MakeJob(rig));
    QProcess& cli = rig.Start({"job", "run", "line.qjob", "--port", rig.sim.LinkPath(), "--repeat"});
    QByteArray err;
    // The prompt appears only when chip 1 is done and the program waits for input. Counting frames
    // or changing the image earlier would race with the running chip.
    QVERIFY2(WaitForStderr(cli, err, "Insert the next chip and press Enter (q to quit)", 1), err.constData());
    const qsizetype framesOfChip1 = rig.sim.Frames().size();
    QVERIFY(ChangeFile(rig.FilePath("image.bin"), 0x10, 0x00));
    // Stands for the operator's Enter, which starts the second chip and with it the new check of
    // the job.
    cli.write("\n");
    const CliRig::Result result = FinishedResult(cli, 60000);
    QCOMPARE(result.exitCode, 3);
    // The text taken while waiting for the prompt is in err, and what came later is in the result,
    // so both are searched.
    QVERIFY2((err + result.err).contains("the image has changed since the job was made"), qPrintable(result.Describe()));
    QCOMPARE(rig.sim.Frames().size(), framesOfChip1);
    // Chip 1 took 1000, so the file names 1001. The second chip was stopped before it could use
    // that number, and the file must not move on to 1002.
    QCOMPARE(FileText(rig.FilePath("next.txt")), QByteArray("1001\n"));
  }

  // Each row adds one argument to an otherwise valid job run; the message has to name that
  // argument.
  void whatTheJobFixesIsRefusedBesideIt_data() {
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("message");
    QTest::newRow("another device") << QStringList{"--device", "1"} << "--device would change what the job fixes";
    QTest::newRow("skip-blank") << QStringList{"--skip-blank"} << "--skip-blank would change what the job fixes";
    QTest::newRow("serial") << QStringList{"--serial", "0:2"} << "--serial would change what the job fixes";
    QTest::newRow("another file") << QStringList{"other.bin"} << "job run takes no \"other.bin\"";
  }
  void whatTheJobFixesIsRefusedBesideIt() {
    QFETCH(QStringList, extra);
    QFETCH(QString, message);
    CliRig rig(Code1AtmelDip, {}, {}, ProgramVerify);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    QVERIFY(MakeJob(rig));
    // The job itself is sound and the port is given, so the added argument is the only reason left
    // to refuse.
    const CliRig::Result run = rig.Run(QStringList{"job", "run", "line.qjob", "--port", rig.sim.LinkPath()} + extra);
    QCOMPARE(run.exitCode, 3);
    QVERIFY2(run.err.contains(message.toUtf8()), qPrintable(run.Describe()));
    QVERIFY(rig.sim.Frames().isEmpty());
  }

  // A job whose numbers come from a pool of the line database: refused
  // when it names another source beside the pool, made or read, and when
  // it is run without the line database; before any frame.
  void aPoolJobNeedsTheLineDatabase_data() {
    // made holds extra options for job create, runner says which command has to refuse, and given
    // holds extra options for that command.
    QTest::addColumn<QStringList>("made");
    QTest::addColumn<QString>("runner");
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QString>("message");
    const QString one = "give one of --serial-file, --serial-list and --serial-pool";
    const QString pooled = "the job line takes its serial numbers from the pool shared of the line database, so it"
                           " runs with --history postgresql://USER@HOST:PORT/DBNAME";
    QTest::newRow("made with a file") << QStringList{"--serial-file", "next.txt"} << "create" << QStringList() << one;
    QTest::newRow("made with a list") << QStringList{"--serial-list", "list.csv"} << "create" << QStringList() << one;
    QTest::newRow("read with a file") << QStringList() << "show" << QStringList()
                                      << "the job names serial.file and serial.pool: its numbers come from one of";
    QTest::newRow("job run, no history") << QStringList() << "job run" << QStringList() << pooled;
    QTest::newRow("job run, a history file") << QStringList() << "job run" << QStringList{"--history", "h.db"} << pooled;
    QTest::newRow("station, its own history") << QStringList() << "station" << QStringList() << pooled;
    QTest::newRow("station, no history") << QStringList() << "station" << QStringList{"--no-history"} << pooled;
  }
  void aPoolJobNeedsTheLineDatabase() {
    QFETCH(QStringList, made);
    QFETCH(QString, runner);
    QFETCH(QStringList, given);
    QFETCH(QString, message);
    CliRig rig(Code1AtmelDip, {}, {}, ProgramVerify);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    rig.WriteFile("image.bin", ChipPattern(Code1AtmelDip.Size));
    rig.WriteFile("list.csv", "5\n6\n");
    // Creating a job with a pool needs no connection to the line database: with nothing in made
    // this command has to succeed.
    const CliRig::Result create = RunHere(rig, QStringList{"job", "create", "line.qjob", "--device", "AT89C52", "image.bin",
                                                           "--serial", "7FC:4:1000", "--serial-pool", "shared"} +
                                                   made);
    // These rows end here, because a refused create leaves no job file for a later command to
    // read.
    if (runner == "create") {
      QCOMPARE(create.exitCode, 3);
      QVERIFY2(create.err.contains(message.toUtf8()), qPrintable(create.Describe()));
      QVERIFY(!QFile::exists(rig.FilePath("line.qjob")));
      return;
    }
    QVERIFY2(create.exitCode == 0, qPrintable(create.Describe()));
    const QString jobPath = rig.FilePath("line.qjob");
    // Of a version that a reader which knows no pools refuses.
    QCOMPARE(ReadJson(jobPath)["quorven_job"].toInt(), 2);
    if (runner == "show") {
      // Written as a program would write it, digest and all: only its content is wrong.
      const Result<Job> read = ReadJobFile(jobPath);
      // The serial part is optional in a job, so it must be present before its file name can be
      // set below.
      QVERIFY(read && read->serial);
      Job job = *read;
      job.serial->file = "next.txt";
      QFile file(jobPath);
      QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(JobFileContent(job)) > 0);
      // Closing writes out what is still buffered; the command started next would otherwise find
      // an incomplete job.
      file.close();
    }
    const QStringList port{"--port", rig.sim.LinkPath()};
    // job show talks to no unit and goes without a port. The two other runners get the simulator's
    // port, so that a frame sent by mistake would be recorded.
    const CliRig::Result refused =
        runner == "show"      ? RunHere(rig, {"job", "show", "line.qjob"})
        : runner == "job run" ? rig.Run(QStringList{"job", "run", "line.qjob"} + port + given)
                              : rig.Run(QStringList{"station", "--job", "line.qjob"} + port + given);
    QCOMPARE(refused.exitCode, 3);
    QVERIFY2(refused.err.contains(message.toUtf8()), qPrintable(refused.Describe()));
    QVERIFY2(rig.sim.Frames().isEmpty(), "nothing may reach the unit");
  }

  void anOperatorRequiredMustBeNamed() {
    CliRig rig(Code1AtmelDip, {}, {}, ProgramVerify);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    QVERIFY(MakeJob(rig, {"--operator-required"}));
    const CliRig::Result run = rig.Run({"job", "run", "line.qjob", "--port", rig.sim.LinkPath()});
    QCOMPARE(run.exitCode, 3);
    QVERIFY2(run.err.contains("needs the operator's name"), qPrintable(run.Describe()));
    QVERIFY(rig.sim.Frames().isEmpty());
    // The same job and port with a name added now succeed, which shows that the missing name was
    // the only obstacle.
    const CliRig::Result named = rig.Run({"job", "run", "line.qjob", "--port", rig.sim.LinkPath(), "--operator", "Ana"});
    QVERIFY2(named.exitCode == 0, qPrintable(named.Describe()));
  }
};

// The class is declared in a .cpp file, so its moc output has to be included after it; without
// that the Q_OBJECT members have no definition at link time.
QTEST_MAIN(CliJobsTest)
#include "tst_cli_jobs.moc"

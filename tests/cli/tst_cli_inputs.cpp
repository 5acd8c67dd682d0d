/*
 * Checks what the command-line program does with its inputs before it touches a chip: standard
 * input, files named for several purposes, the history database and the port path. The tests
 * prepare a run folder, start the program there and look at the exit status, the messages, the
 * unit's log and the files left behind. Runs that must be refused are also checked for side
 * effects, by comparing files with their content from before the run. The history tests build
 * their databases through SQLite directly, so that layouts the program no longer writes can be
 * tried.
 */
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest/QtTest>

#include "app/DeviceInfo.h"
#include "production/History.h"
#include "production/HistorySchema.h"
#include "tests/cli/CliFixtures.h"
#include "tests/cli/CliRig.h"
#include "tests/ops/FunctionRig.h"

namespace {

// Every file of the run folder with its content: what a refused run must leave as it found it.
QMap<QString, QByteArray> FolderContent(const QString& folder) {
  QMap<QString, QByteArray> content;
  // System also brings in links whose target does not exist, and Hidden brings in dot files;
  // either could otherwise appear or vanish unnoticed. Folders themselves are not recorded.
  QDirIterator it(folder, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    // A link is recorded by its target and not by the content behind it. That works for a dangling
    // link, and it shows when a link has been replaced by a regular file.
    content[path] = QFileInfo(path).isSymLink() ? "-> " + QFileInfo(path).symLinkTarget().toUtf8() : FileBytes(path);
  }
  return content;
}

// Runs statements on the SQLite file path, outside the program.
bool ExecOn(const QString& path, const QStringList& statements) {
  // Stops at the first failure: once ok is false, the && keeps the remaining statements from
  // running.
  bool ok = true;
  {
    // The inner block destroys the query and the database object before removeDatabase(), which Qt
    // requires. The connection name is used again by the next call, so it has to be free by then.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "test-history");
    db.setDatabaseName(path);
    ok = db.open();
    QSqlQuery q(db);
    for (const QString& statement : statements) ok = ok && q.exec(statement);
    db.close();
  }
  QSqlDatabase::removeDatabase("test-history");
  return ok;
}

// Gives the first column of the first row. If opening or the query fails, or there is no row, the
// result is an invalid QVariant, whose toInt() is 0.
QVariant ValueOn(const QString& path, const QString& query) {
  QVariant value;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "test-history");
    db.setDatabaseName(path);
    if (db.open()) {
      QSqlQuery q(db);
      if (q.exec(query) && q.next()) value = q.value(0);
    }
    db.close();
  }
  QSqlDatabase::removeDatabase("test-history");
  return value;
}

// The history as runs made it before its layout had a number.
const QStringList UnnumberedHistory{
    "CREATE TABLE chips (id INTEGER PRIMARY KEY, started TEXT NOT NULL, ended TEXT NOT NULL, host TEXT,"
    " operator TEXT, command TEXT, port TEXT, by_id TEXT, usb_serial TEXT, firmware TEXT, device TEXT, file TEXT,"
    " file_size INTEGER, crc32 TEXT, serial TEXT, serial_state TEXT, address TEXT, exit_code INTEGER NOT NULL,"
    " result TEXT, version TEXT)",
    "CREATE TABLE steps (chip_id INTEGER NOT NULL REFERENCES chips(id), position INTEGER NOT NULL, name TEXT,"
    " result TEXT, seconds REAL, PRIMARY KEY (chip_id, position))",
    "INSERT INTO chips (started, ended, exit_code, result) VALUES ('2026-12-18T10:00:00', '2026-12-18T10:00:01', 0,"
    " 'succeeded')"};

}  // namespace

// What a run takes in before its first frame: standard input to its end,
// one file per role, a history it can write, a port path as the user wrote it.
class CliInputsTest : public QObject {
  Q_OBJECT

private slots:
  // A pipe whose writer pauses in the middle still gives the whole image.
  void standardInputIsReadToItsEnd_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("chipHoldsTheFirstPartOnly");
    QTest::newRow("program") << QStringList{"program", "-"} << 0 << false;
    QTest::newRow("auto") << QStringList{"auto", "-"} << 0 << false;
    // The chip holds what the writer sent before its pause, and nothing after.
    QTest::newRow("verify") << QStringList{"verify", "-"} << 1 << true;
    QTest::newRow("convert") << QStringList{"convert", "-", "OUT"} << 0 << false;
  }
  // The program is started by hand instead of through the rig, because its standard input has to
  // be the writer's output. Folder, environment and port are therefore passed on explicitly.
  void standardInputIsReadToItsEnd() {
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(bool, chipHoldsTheFirstPartOnly);
    const QByteArray image = ChipPattern(Code1.Size);
    // For the verify row the chip agrees with the image in the first 1000 bytes and is FF after
    // them. The mismatch it expects can thus come only from beyond the pause.
    const QByteArray chip = chipHoldsTheFirstPartOnly ? image.left(1000) + QByteArray(Code1.Size - 1000, '\xFF') : QByteArray();
    CliRig rig(Code1, {}, chip, {3, 4});
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const QString file = rig.WriteFile("image.bin", image);
    const QString out = rig.FilePath("out.bin");
    args.replaceInStrings("OUT", out);

    QProcess writer, cli;
    // The two processes have to be connected before either is started, since the pipe is set up at
    // the start.
    writer.setStandardOutputProcess(&cli);
    cli.setWorkingDirectory(rig.Folder());
    cli.setProcessEnvironment(rig.environment);
    // The file's path arrives as $0. head sends bytes 1 to 1000 and tail, which counts from 1,
    // goes on at byte 1001, so nothing is lost or sent twice around the pause.
    writer.start("/bin/sh", {"-c", "head -c 1000 \"$0\"; sleep 0.3; tail -c +1001 \"$0\"", file});
    // Standard input has no file name to tell the format by, so the format is given.
    cli.start(QUORVEN_CLI_PATH, QStringList{"--port", rig.sim.LinkPath(), "--format", "bin"} + args);
    QVERIFY(writer.waitForFinished(10000));
    const CliRig::Result result = FinishedResult(cli, 60000);
    QVERIFY2(result.exitCode == exitCode, qPrintable(result.Describe()));
    // Convert is judged by the file it writes, program and auto by the chip. Verify changes
    // neither, so its exit status is the whole result.
    if (args.first() == "convert")
      QCOMPARE(FileBytes(out), image);
    else if (!chipHoldsTheFirstPartOnly)
      QCOMPARE(rig.sim.ChipImage().left(Code1.Size), image);
  }

  // Two roles on one file are refused before the log is opened and before
  // the first frame, whatever names or links lead to the file.
  void oneFileHasOneRole_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("links");  // pairs: link, target, in the run folder
    QTest::addColumn<QString>("error");
    // The serial file named here exists before the run and holds 1000; rows that need one not
    // there yet name new.txt instead.
    const QStringList serial{"--serial", "0:2:1000", "--serial-file", "next.txt"};
    QTest::newRow("read's FILE is the history, through a link")
        << QStringList{"read", "chip.db", "--history", "history.db"} << QStringList{"chip.db", "history.db"}
        << "read's FILE (chip.db) and --history (history.db) are the same file";
    QTest::newRow("the log is the serial file, as ./x and x")
        << QStringList{"program", "image.bin", "--log", "./next.txt"} + serial << QStringList{}
        << "--log (./next.txt) and --serial-file (next.txt) are the same file";
    // Neither name leads to an existing file here, so the two must be recognised as one by their
    // paths.
    QTest::newRow("the log is the serial file, not there yet")
        << QStringList{"program", "image.bin", "--log", "./new.txt", "--serial", "0:2", "--serial-file", "new.txt"}
        << QStringList{} << "--log (./new.txt) and --serial-file (new.txt) are the same file";
    // The lock is a file the user never names: it is the serial file's name with ".lock" added.
    // The log may not take its place either.
    QTest::newRow("the log is the serial file's lock")
        << QStringList{"program", "image.bin", "--log", "next.txt.lock"} + serial << QStringList{}
        << "--log (next.txt.lock) and the lock of --serial-file (next.txt.lock) are the same file";
    // SQLite keeps its write-ahead log beside the database under the name with "-wal" added. The
    // link points there before that file exists.
    QTest::newRow("the serial file is the history's -wal, through a link")
        << QStringList{"program", "image.bin", "--history", "h.db", "--serial", "0:2", "--serial-file", "w.txt"}
        << QStringList{"w.txt", "h.db-wal"} << "--serial-file (w.txt) and the -wal file of --history (h.db-wal)";
    QTest::newRow("the history is the image programmed")
        << QStringList{"program", "image.bin", "--history", "sub/../image.bin"} << QStringList{}
        << "program's FILE (image.bin) and --history (sub/../image.bin) are the same file";
    QTest::newRow("the log is the image read, through a link")
        << QStringList{"read", "out.bin", "--log", "log.txt"} << QStringList{"log.txt", "out.bin"}
        << "read's FILE (out.bin) and --log (log.txt) are the same file";
    QTest::newRow("convert's OUT is its IN, through a link")
        << QStringList{"convert", "image.bin", "copy.bin"} << QStringList{"copy.bin", "image.bin"}
        << "convert's IN (image.bin) and convert's OUT (copy.bin) are the same file";
    // In a station the same refusal is expected, with the station's own prefix before the message.
    QTest::newRow("a station's history is its image read")
        << QStringList{"station", "--port", "LINK", "--history", "./chip.bin", "read", "chip.bin"} << QStringList{}
        << "quorven-cli station: read's FILE (chip.bin) and --history (./chip.bin) are the same file";
    QTest::newRow("a station's log is its serial file")
        << QStringList{"station", "--port", "LINK", "--no-history", "program", "image.bin", "--log", "./next.txt"} +
               serial
        << QStringList{} << "quorven-cli station: --log (./next.txt) and --serial-file (next.txt)";
    // A refused line is logged, but not into the file another option names.
    QTest::newRow("the log is the serial file, and the line is refused")
        << QStringList{"program", "image.bin", "--log", "./next.txt", "--bogus"} + serial << QStringList{}
        << "Unknown option 'bogus'";
  }
  void oneFileHasOneRole() {
    QFETCH(QStringList, args);
    QFETCH(QStringList, links);
    QFETCH(QString, error);
    CliRig rig(Code1, {}, ChipPattern(Code1.Size));
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    rig.WriteFile("image.bin", ChipPattern(Code1.Size));
    rig.WriteFile("next.txt", "1000\n");
    // The row with "sub/../image.bin" needs this folder, since a path through a folder that does
    // not exist leads nowhere.
    QVERIFY(QDir(rig.Folder()).mkdir("sub"));
    // The targets are relative and so are resolved from the link's own folder, the run folder.
    // Some do not exist, which leaves a dangling link on purpose.
    for (int i = 0; i + 1 < links.size(); i += 2) QVERIFY(QFile::link(links[i + 1], rig.FilePath(links[i])));
    args.replaceInStrings("LINK", rig.sim.LinkPath());
    // Taken after the last file and link are in place, so that any later difference is the run's
    // doing.
    const QMap<QString, QByteArray> before = FolderContent(rig.Folder());
    const CliRig::Result result = rig.Run(args);
    QVERIFY2(result.exitCode == 3, qPrintable(result.Describe()));
    QVERIFY2(QString::fromLocal8Bit(result.err).contains(error), qPrintable(result.Describe()));
    QCOMPARE(rig.sim.LogLines(), QStringList());
    // Covers content as well as names: a log line added to next.txt, a new lock file or a new
    // database would each show up here.
    QCOMPARE(FolderContent(rig.Folder()), before);
  }

  // A database this build cannot write its records into is refused before
  // the first frame, and before a serial number is taken.
  void historyIsCheckedBeforeTheFirstFrame_data() {
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<bool>("station");
    QTest::addColumn<QString>("error");
    const QStringList later = UnnumberedHistory + QStringList{"PRAGMA user_version = 3"};
    const QString newer = "h.db: the history database is of version 3; this quorven-cli writes history version 2";
    QTest::newRow("a later version") << later << false << newer;
    QTest::newRow("a later version, in a station") << later << true << "quorven-cli station: " + newer;
    QTest::newRow("a column of a later version")
        << UnnumberedHistory + QStringList{"ALTER TABLE chips ADD COLUMN fixture TEXT"} << false
        << "h.db: its table chips has a column \"fixture\" that this quorven-cli does not know, made by a later"
           " version; this quorven-cli writes history version 2";
    // Only the steps table is taken from the old layout. The chips table has its id alone, so the
    // first column reported missing is "started".
    QTest::newRow("a column missing") << QStringList{UnnumberedHistory[1], "CREATE TABLE chips (id INTEGER PRIMARY KEY)"}
                                      << false << "h.db: its table chips lacks the column \"started\"";
    // The empty list is the sign for the test function to write 4096 letters x in place of a
    // database.
    QTest::newRow("not a database") << QStringList{} << false << "h.db: file is not a database";
  }
  void historyIsCheckedBeforeTheFirstFrame() {
    QFETCH(QStringList, statements);
    QFETCH(bool, station);
    QFETCH(QString, error);
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    rig.WriteFile("image.bin", ChipPattern(Code1.Size));
    rig.WriteFile("next.txt", "1000\n");
    const QString db = rig.FilePath("h.db");
    if (statements.isEmpty())
      rig.WriteFile("h.db", QByteArray(4096, 'x'));
    else
      QVERIFY(ExecOn(db, statements));
    // Read after the set-up, to show at the end that the refused database has not changed by a
    // byte, neither converted nor given a number.
    const QByteArray stored = FileBytes(db);
    const QStringList job{"--history", "h.db", "program",    "image.bin", "--serial",
                          "7F0:2",     "--serial-file",      "next.txt"};
    const CliRig::Result result =
        rig.Run(station ? QStringList{"station", "--port", rig.sim.LinkPath()} + job : job);
    QVERIFY2(result.exitCode == 3, qPrintable(result.Describe()));
    QVERIFY2(QString::fromLocal8Bit(result.err).contains(error), qPrintable(result.Describe()));
    QCOMPARE(rig.sim.LogLines(), QStringList());
    // The serial file still holds 1000, so the refusal came before a number was taken.
    QCOMPARE(FileBytes(rig.FilePath("next.txt")), QByteArray("1000\n"));
    QCOMPARE(FileBytes(db), stored);
  }

  // A history of today's layout, numbered or not yet, takes the next chip and keeps the number.
  void historyOfThisLayoutTakesRecords_data() {
    QTest::addColumn<bool>("existing");
    QTest::newRow("made before the number was kept") << true;
    QTest::newRow("new") << false;
  }
  void historyOfThisLayoutTakesRecords() {
    QFETCH(bool, existing);
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    rig.WriteFile("image.bin", ChipPattern(Code1.Size));
    const QString db = rig.FilePath("h.db");
    if (existing) QVERIFY(ExecOn(db, UnnumberedHistory));
    const CliRig::Result result = rig.Run({"--history", "h.db", "program", "image.bin"});
    QVERIFY2(result.exitCode == 0, qPrintable(result.Describe()));
    // The prepared database has no number set, which SQLite reports as 0; the run has to leave the
    // current number in it, just as in a new file.
    QCOMPARE(ValueOn(db, "PRAGMA user_version").toInt(), HistorySchemaVersion);
    History history;
    // Open() gives back something that tests true on failure, hence the negation.
    QVERIFY(!history.Open(db));
    const Result<QList<ChipRecord>> read = history.Read({});
    // The message argument can be evaluated even when the check passes, so Fault() is asked for
    // only when reading failed.
    QVERIFY2(read, qPrintable(read ? QString() : read.Fault().text));
    const QList<ChipRecord>& records = *read;
    // The prepared history brings one row and the run adds one, which makes 2; a new file has only
    // the run's row.
    QCOMPARE(records.size(), existing ? 2 : 1);
    QCOMPARE(records.last().result, QString("succeeded"));
  }

  // A database of the first layout is brought to this one in place: its rows
  // kept with what they held, the fields they did not hold unknown.
  void anEarlierLayoutIsBroughtUpWithItsRowsKept() {
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    rig.WriteFile("image.bin", ChipPattern(Code1.Size));
    const QString db = rig.FilePath("h.db");
    // The old row gets a checksum and a file name to be found again afterwards, and the number 1
    // marks the layout as the first.
    QVERIFY(ExecOn(db, UnnumberedHistory + QStringList{"UPDATE chips SET crc32 = '0BADF00D', file = 'old.hex'",
                                                        "PRAGMA user_version = 1"}));
    const CliRig::Result result = rig.Run({"--history", "h.db", "program", "image.bin"});
    QVERIFY2(result.exitCode == 0, qPrintable(result.Describe()));
    // Written as 2 and not as the constant, so this line has to be revisited when the history
    // version changes.
    QCOMPARE(ValueOn(db, "PRAGMA user_version").toInt(), 2);
    // The old column must be gone from the table; its value is looked for under chipCrc32 below.
    QCOMPARE(ValueOn(db, "SELECT count(*) FROM pragma_table_info('chips') WHERE name = 'crc32'").toInt(), 0);
    History history;
    QVERIFY(!history.Open(db));
    const Result<QList<ChipRecord>> read = history.Read({});
    QVERIFY2(read, qPrintable(read ? QString() : read.Fault().text));
    const QList<ChipRecord>& records = *read;
    QCOMPARE(records.size(), 2);
    // The old text "0BADF00D" comes back as a number, leading zero and all.
    QCOMPARE(records[0].chipCrc32, std::optional<uint32_t>(0x0BADF00D));
    // The two fields the first layout did not have read as empty text, and the round below as no
    // value.
    QCOMPARE((QStringList{records[0].file, records[0].result, records[0].imageSha256, records[0].runId}),
             (QStringList{"old.hex", "succeeded", "", ""}));
    QVERIFY(!records[0].round);
    // A SHA-256 has 256 bits, which are 64 hex digits.
    QCOMPARE(records[1].imageSha256.size(), 64);
    QVERIFY(records[1].imageCrc32.has_value());
  }

  // A port name with a slash is a path from the working directory; one without keeps its /dev meaning.
  void portPathIsRelativeToTheWorkingDirectory_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");
    QTest::newRow("a relative path") << "runs/sub/u" << 0 << "Firmware: ";
    QTest::newRow("the same from ./") << "./runs/sub/u" << 0 << "Firmware: ";
    QTest::newRow("a relative path to nothing") << "runs/none" << 2 << "runs/none: ";
    // Without a slash the name is looked up in /dev, where no such port is expected. The message
    // still begins with the name as it was typed.
    QTest::newRow("a name in /dev") << "quorven-no-such-port" << 2 << "quorven-no-such-port: ";
  }
  void portPathIsRelativeToTheWorkingDirectory() {
    QFETCH(QString, port);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    QVERIFY(QDir(rig.Folder()).mkpath("runs/sub"));
    // The port is reached through a link to the simulator's own link, under a path that exists
    // only below the run folder.
    QVERIFY(QFile::link(rig.sim.LinkPath(), rig.FilePath("runs/sub/u")));
    const CliRig::Result result = rig.Run({"--port", port, "detect"});
    QVERIFY2(result.exitCode == exitCode, qPrintable(result.Describe()));
    // The firmware line and the error message may come on different streams, so both are searched
    // together.
    QVERIFY2(QString::fromLocal8Bit(result.out + result.err).contains(said), qPrintable(result.Describe()));
    // Finding "/dev/runs" would mean that a path with a slash had been put under /dev.
    QVERIFY2(!result.err.contains("/dev/runs"), qPrintable(result.Describe()));
  }
};

// Nothing here opens a window, so a core application without GUI support is enough.
QTEST_GUILESS_MAIN(CliInputsTest)
#include "tst_cli_inputs.moc"

/*
 * Runs quorven-cli against a simulated unit to check where it reads from and writes to: files,
 * links, devices, the standard streams and the settings folder. Each test builds its own CliRig,
 * which supplies a folder, an environment and the simulator, then runs one or more commands in it.
 * Refusals must exit with 3, and where the unit must stay untouched the simulator's log has to be
 * empty. Several tests rely on Linux paths such as /proc and /dev/full to force errors that would
 * be hard to cause with ordinary files.
 */
#include <QtTest/QtTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "app/DeviceInfo.h"
#include "app/FileKind.h"
#include "tests/cli/CliFixtures.h"
#include "tests/cli/CliRig.h"
#include "tests/ops/FunctionRig.h"

// What quorven-cli writes and reads: outputs checked before the first frame
// and never destroyed, files that do not fit the chip refused, standard
// input and output for "-", the settings found where the window program
// keeps them.
class CliOutputsTest : public QObject {
  Q_OBJECT

private slots:
  // One row each for the places an output may go: the chip's file, the serial-number file and the
  // log. The erase row shows that the log is checked even for a command that has no FILE.
  void refusesAnOutputBeforeTheFirstFrame_data() {
    QTest::addColumn<QStringList>("args");  // DIR: the run folder
    QTest::addColumn<QString>("error");
    QTest::newRow("read into a folder") << QStringList{"read", "DIR"} << "This is a folder, not a file.";
    // Not even root makes a file in /proc.
    QTest::newRow("read into a folder that takes no file")
        << QStringList{"read", "/proc/chip.bin"} << "The folder /proc does not accept a new file";
    QTest::newRow("serial file in a folder that takes no file")
        << QStringList{"program", "DIR/image.bin", "--serial", "0:2", "--serial-file", "/proc/next.txt"}
        << "/proc/next.txt: The folder /proc does not accept a new file";
    QTest::newRow("a log that cannot be opened") << QStringList{"erase", "--log", "/proc/station.log"}
                                                 << "/proc/station.log: the log cannot be written";
  }
  void refusesAnOutputBeforeTheFirstFrame() {
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    rig.WriteFile("image.bin", ChipPattern(Code1.Size));
    // The rig's folder is known only once the rig exists, after the table was built, so the rows
    // carry DIR as a placeholder. QFETCH gives a local copy, which may be changed.
    for (QString& arg : args) arg.replace("DIR", rig.Folder());
    const CliRig::Result result = rig.Run(args);
    QVERIFY2(result.exitCode == 3, qPrintable(result.Describe()));
    QVERIFY2(QString::fromLocal8Bit(result.err).contains(error), qPrintable(result.Describe()));
    // Standard output stays empty, so a script that captures it gets no partial data from a
    // refused command.
    QCOMPARE(result.out, QByteArray());
    QCOMPARE(rig.sim.LogLines(), QStringList());
  }

  void readLeavesWhatTheNamePointsAt() {
    CliRig rig(Code1, {}, ChipPattern(Code1.Size));
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const QString node = rig.FilePath("mynull");
    // Making a device node needs privileges an ordinary user lacks. The call then fails and this
    // part is passed over, while the link part below still runs.
    if (mknod(QFile::encodeName(node).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
      const CliRig::Result result = rig.Run({"read", node});
      QVERIFY2(result.exitCode == 0, qPrintable(result.Describe()));
      // Had the program put a new file in place under this name, the node would now be a regular
      // file.
      QCOMPARE(KindOfFile(node), FileKind::CharacterDevice);
    }
    // A link is written through: the link stays, its target gets the chip.
    const QString target = rig.WriteFile("target.bin", "old");
    const QString link = rig.FilePath("link.bin");
    QVERIFY(QFile::link(target, link));
    const CliRig::Result result = rig.Run({"read", link});
    QVERIFY2(result.exitCode == 0, qPrintable(result.Describe()));
    // Replacing the file by a rename would have turned the link into a regular file and left
    // target.bin with its old content.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(FileBytes(target), ChipPattern(Code1.Size));
  }

  void saysWhenTheFileCannotBeWrittenAtTheEnd() {
    CliRig rig(Code1, {}, ChipPattern(Code1.Size));
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    // A disk that is full once the chip has been read.
    const QString full = rig.FilePath("full.bin");
    // /dev/full can be opened but fails every write for lack of space. The checks made before the
    // read therefore pass, and the error comes only when the chip's data is written.
    QVERIFY(QFile::link("/dev/full", full));
    const CliRig::Result result = rig.Run({"read", full});
    QVERIFY2(result.exitCode == 3, qPrintable(result.Describe()));
    const QStringList lines = result.OutLines();
    // Two lines are right: the read itself went well, and only then did the saving fail.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QString("Reading ...   OK!"));
    QVERIFY2(lines[1].startsWith(full + ": The file cannot be written"), qPrintable(lines[1]));
    QVERIFY2(QString::fromLocal8Bit(result.err).contains(lines[1]), qPrintable(result.Describe()));
    // Reads again with --json: the same sentence must be the error and also the last of the
    // messages.
    const QJsonObject o = QJsonDocument::fromJson(rig.Run({"read", full, "--json"}).out).object();
    QCOMPARE(o["error"].toString(), lines[1]);
    QCOMPARE(o["messages"].toArray().last().toString(), lines[1]);
  }

  void readsToStandardOutputAndProgramsFromStandardInput() {
    CliRig rig(Code1, {}, ChipPattern(Code1.Size));
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const CliRig::Result read = rig.Run({"read", "-"});
    QVERIFY2(read.exitCode == 0, qPrintable(read.Describe()));
    // The bytes must match exactly, so a single line of progress text on standard output would
    // fail here.
    QCOMPARE(read.out, ChipPattern(Code1.Size));
    // The message line makes way for the file.
    QVERIFY2(read.err.contains("Reading ...   OK!"), qPrintable(read.Describe()));

    // The first record holds four data bytes for address 0. They sum with the length byte to 0EH,
    // which makes the checksum F2H. The second record ends the file.
    const QByteArray hex = ":0400000001020304F2\r\n:00000001FF\r\n";
    // The input has no name to tell its format and no --format is given, yet the chip must receive
    // the decoded bytes and not the text.
    const CliRig::Result program = rig.Run({"program", "-"}, hex);
    QVERIFY2(program.exitCode == 0, qPrintable(program.Describe()));
    // The fifth byte lies past the file's data and must read FF.
    QCOMPARE(rig.sim.ChipImage().left(5), QByteArray::fromHex("01020304FF"));
    // Both the JSON object and the chip's data would go to standard output, so the two together
    // are refused.
    QCOMPARE(rig.Run({"--json", "read", "-"}).exitCode, 3);
  }

  // The chip has 2048 bytes and ends at 7FFH. A file of 8192 bytes reaches 1FFFH, and one of 2049
  // bytes reaches 800H, just one address too far. An empty error column means the command has to
  // succeed.
  void refusesAFileThatDoesNotFitTheChip_data() {
    QTest::addColumn<QString>("verb");
    QTest::addColumn<int>("fileSize");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("error");  // empty: accepted
    QTest::newRow("program 8 KiB into 2 KiB") << "program" << 8192 << QStringList{}
                                              << "image.bin: holds data up to 1FFFH; the AT89C52 ends at 07FFH.";
    QTest::newRow("verify 8 KiB against 2 KiB") << "verify" << 8192 << QStringList{} << "holds data up to 1FFFH";
    QTest::newRow("auto with one byte too many") << "auto" << 2049 << QStringList{} << "holds data up to 0800H";
    QTest::newRow("an empty file") << "program" << 0 << QStringList{} << "image.bin: the file holds no data";
    QTest::newRow("accepted knowingly") << "program" << 8192 << QStringList{"--allow-outside"} << "";
    QTest::newRow("exactly the chip") << "program" << 2048 << QStringList{} << "";
  }
  void refusesAFileThatDoesNotFitTheChip() {
    QFETCH(QString, verb);
    QFETCH(int, fileSize);
    QFETCH(QStringList, options);
    QFETCH(QString, error);
    CliRig rig(Code1, {}, {}, {3, 4});
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const QString image = rig.WriteFile("image.bin", ChipPattern(fileSize));
    const CliRig::Result result = rig.Run(QStringList{verb, image} + options);
    if (error.isEmpty()) {
      QVERIFY2(result.exitCode == 0, qPrintable(result.Describe()));
      // Both sides are cut to the chip's size: with --allow-outside only the first 2048 of the
      // file's 8192 bytes can be in the chip.
      QCOMPARE(rig.sim.ChipImage().left(Code1.Size), ChipPattern(fileSize).left(Code1.Size));
      return;
    }
    QVERIFY2(result.exitCode == 3, qPrintable(result.Describe()));
    QVERIFY2(QString::fromLocal8Bit(result.err).contains(error), qPrintable(result.Describe()));
    QCOMPARE(rig.sim.LogLines(), QStringList());
  }

  void convertWritesWhatTheFileHolds() {
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    // At 8000H bytes the file is far larger than the rig's chip, which shows that convert is not
    // bound by the selected device.
    const QString in = rig.WriteFile("in.bin", ChipPattern(0x8000));
    const CliRig::Result whole = rig.Run({"convert", in, rig.FilePath("whole.bin")});
    QVERIFY2(whole.exitCode == 0, qPrintable(whole.Describe()));
    QCOMPARE(FileBytes(rig.FilePath("whole.bin")), ChipPattern(0x8000));
    // The size is read as hexadecimal: 2000 means 2000H, or 8192 bytes, while the data runs up to
    // 7FFFH.
    const CliRig::Result cut = rig.Run({"convert", in, rig.FilePath("cut.bin"), "--size", "2000"});
    QVERIFY2(cut.exitCode == 3 && cut.err.contains("holds data up to 7FFFH, beyond the 2000H bytes of --size"),
             qPrintable(cut.Describe()));
    // The refusal comes before the output is created, so not even an empty file may be left.
    QVERIFY(!QFileInfo::exists(rig.FilePath("cut.bin")));
    // The result is data, not chatter.
    const CliRig::Result quiet = rig.Run({"-q", "convert", in, rig.FilePath("q.bin")});
    QVERIFY2(quiet.out.startsWith("Converted "), qPrintable(quiet.Describe()));
  }

  void findsTheWindowProgramsFolder() {
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    QTemporaryDir elsewhere;
    QTemporaryDir home;
    // The rig's folder holds valid settings, so the program must start elsewhere or it would find
    // those at once.
    rig.workingDirectory = elsewhere.path();
    rig.environment.insert("HOME", home.path());
    // Without this variable the search falls back to .local/share under HOME, the place this test
    // fills below. A value inherited from the tester's session would lead it away.
    rig.environment.remove("XDG_DATA_HOME");
    const CliRig::Result none = rig.Run({"devices"});
    QVERIFY2(none.exitCode == 3, qPrintable(none.Describe()));
    // The message has to name both places that were searched and the option that would settle the
    // matter.
    for (const QString& named : {elsewhere.path(), home.path() + "/.local/share/quorven", QString("--folder")})
      QVERIFY2(QString::fromLocal8Bit(none.err).contains(named), qPrintable(none.Describe()));

    // As the launcher lays it out.
    QVERIFY(QDir(home.path()).mkpath(".local/share/quorven"));
    for (const char* name : {"quorven.cfg", "quorven.dev"})
      QVERIFY(QFile::copy(rig.FilePath(name), home.path() + "/.local/share/quorven/" + name));
    const CliRig::Result found = rig.Run({"devices"});
    QVERIFY2(found.exitCode == 0, qPrintable(found.Describe()));
    QCOMPARE(found.OutLines(), QStringList{" 1  AT89C52    800H   1"});
    // XDG_DATA_HOME, when it is an absolute path, is where the launcher looks.
    rig.environment.insert("XDG_DATA_HOME", elsewhere.path() + "/data");
    // The new data folder does not exist, while the copy under HOME is still there. The failure
    // shows that the variable replaces the HOME location and does not merely come before it.
    QCOMPARE(rig.Run({"devices"}).exitCode, 3);
  }

  void noticesThatStandardOutputCannotBeWritten() {
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    QProcess cli;
    cli.setWorkingDirectory(rig.Folder());
    // bash puts the program's path in $0 and the remaining words in $@, so the redirection is the
    // shell's work and the path needs no quoting of its own.
    cli.start("bash", {"-c", "\"$0\" \"$@\" > /dev/full", QUORVEN_CLI_PATH, "devices"});
    QVERIFY(cli.waitForFinished(20000));
    QCOMPARE(cli.exitCode(), 3);
    QVERIFY(cli.readAllStandardError().contains("standard output cannot be written: No space left on device"));
  }

  // Decoded, the name would lose its stray byte and name another file.
  void refusesAFileNameThatIsNotUtf8() {
    CliRig rig(Code1, {}, ChipPattern(Code1.Size));
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    QProcess cli;
    cli.setWorkingDirectory(rig.Folder());
    // The octal escape 377 gives the byte FF, which cannot occur in UTF-8. The shell has to build
    // the name because a QString argument could not carry that stray byte. With the path in $0,
    // the port is $1.
    cli.start("bash", {"-c", "\"$0\" read \"$(printf 'out\\377.bin')\" --port \"$1\"", QUORVEN_CLI_PATH,
                       rig.sim.DevicePath()});
    QVERIFY(cli.waitForFinished(20000));
    const QByteArray err = cli.readAllStandardError();
    QCOMPARE(cli.exitCode(), 3);
    // EF BF BD is the UTF-8 form of the replacement character, shown where the stray byte was. The
    // count starts at read, so the name is argument 2.
    QVERIFY2(err.contains("argument 2 (out\xEF\xBF\xBD.bin) is not valid UTF-8"), err.constData());
    QCOMPARE(rig.sim.LogLines(), QStringList());
    // No file may have been made under either the damaged or the decoded name; both would start
    // with out.
    QCOMPARE(QDir(rig.Folder()).entryList({"out*"}), QStringList());
  }
};

// Starts the tests with a QCoreApplication, so they run without a display.
QTEST_GUILESS_MAIN(CliOutputsTest)
#include "tst_cli_outputs.moc"

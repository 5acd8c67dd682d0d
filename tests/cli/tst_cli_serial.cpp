/*
 * Runs programming with serial numbers against simulated units and checks each number in three
 * places: the bytes in the chip, the serial file and the program's output. In the --repeat tests
 * driven from the keyboard side, the prompt on stderr is the point of synchronisation: a test
 * waits for it, inspects chip and file, changes something, and only then sends Enter. The refusal
 * tests look at the unit's log instead, which must stay empty or stop growing. Exit code 1 goes
 * with a failed chip and 3 with a run that is refused or stopped over its serial numbers.
 */
#include <QtTest/QtTest>

#include "app/DeviceInfo.h"
#include "tests/cli/CliFixtures.h"
#include "tests/cli/CliRig.h"
#include "tests/ops/FunctionRig.h"

namespace {

// Reads the program's stderr until it asks for the next chip for the nth time.
bool WaitForPrompt(QProcess& cli, QByteArray& err, int nth) {
  // The count runs over everything gathered in err, so a test keeps one err for the whole process
  // and asks for prompt 1, then 2, then 3.
  return WaitForStderr(cli, err, "Insert the next chip and press Enter (q to quit)", nth);
}

// Near the chip's end mid() returns fewer bytes than asked for, so a field that runs over fails
// the comparison instead of reading past the image.
QByteArray SerialBytes(const SimUnit& unit, int address, int width) { return unit.ChipImage().mid(address, width); }

// The port the program opens, moved from one unit to another as a chip is swapped.
bool PointPort(const QString& port, const SimUnit& unit) {
  // QFile::link does not replace an existing name, so the old link has to go first. The result of
  // remove is ignored because on the first call there is no link yet.
  QFile::remove(port);
  return QFile::link(unit.LinkPath(), port);
}

}  // namespace

// Serial numbers in production: one per chip that passed, written where
// --serial says, kept in the serial file; a chip that fails uses none up.
class CliSerialTest : public QObject {
  Q_OBJECT

private slots:
  // Serial 5 goes into the first chip, 6 is tried on the second and comes back when that chip
  // fails, and the third chip gets 6 again. The swap is made by moving one link between two units
  // while the program waits at its prompt.
  void threeChipsOneFailingInTheMiddle() {
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    // The second chip refuses its writes from address 100H on.
    SimUnit failing({"--size", "2048", "--w-error", "0x100"});
    QVERIFY2(failing.IsRunning(), qPrintable(failing.Errors()));
    const QString port = rig.FilePath("port");
    const QString serialFile = rig.FilePath("serial.txt");
    const QString log = rig.FilePath("station.log");
    QVERIFY(PointPort(port, rig.sim));
    const QString image = rig.WriteFile("image.bin", ChipPattern(Code1.Size));

    // The field reads as address 7F0 in hex, two bytes wide, first number 5.
    QProcess& cli = rig.Start({"--port", port, "program", image, "--serial", "7F0:2:5", "--serial-file", serialFile,
                               "--repeat", "--log", log});
    QByteArray err;
    QVERIFY2(WaitForPrompt(cli, err, 1), err.constData());
    // Without --serial-be the low byte comes first: 5 is stored as 05 00.
    QCOMPARE(SerialBytes(rig.sim, 0x7F0, 2), QByteArray::fromHex("0500"));
    // The file holds the next number to hand out, not the last one used.
    QCOMPARE(FileText(serialFile), QByteArray("6\n"));

    QVERIFY(PointPort(port, failing));
    cli.write("\n");
    QVERIFY2(WaitForPrompt(cli, err, 2), err.constData());
    // Still 6 after the failed chip: its number was given back, so the file looks as it did before
    // that chip.
    QCOMPARE(FileText(serialFile), QByteArray("6\n"));

    // The first unit plays the third chip too. It still holds 05 00, so finding 06 00 below proves
    // that it was programmed again.
    QVERIFY(PointPort(port, rig.sim));
    cli.write("\n");
    QVERIFY2(WaitForPrompt(cli, err, 3), err.constData());
    QCOMPARE(SerialBytes(rig.sim, 0x7F0, 2), QByteArray::fromHex("0600"));
    QCOMPARE(FileText(serialFile), QByteArray("7\n"));
    // The serial field is laid over the image; the bytes below it must still be the pattern.
    QCOMPARE(rig.sim.ChipImage().left(0x7F0), ChipPattern(Code1.Size).left(0x7F0));

    cli.write("q\n");
    QVERIFY(cli.waitForFinished(10000));
    // One failed chip sets the exit code, even though the chip after it passed.
    QCOMPARE(cli.exitCode(), 1);
    const QStringList out = QString::fromLocal8Bit(cli.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(out, (QStringList{"Programming ...   OK!", "Chip 1, serial 5: passed. Passed 1, failed 0.",
                               "Program Error at 0100", "Chip 2, serial 6: chip failure. Passed 1, failed 1.",
                               "Programming ...   OK!", "Chip 3, serial 6: passed. Passed 2, failed 1."}));
    const QString logText = QString::fromUtf8(FileText(log));
    for (const char* line : {"  Chip 1, serial 5: passed.", "  Chip 2, serial 6: chip failure.", "  Chip 3, serial 6: passed."})
      QVERIFY2(logText.contains(line), qPrintable(logText));
  }

  // Nothing here types an answer to the prompt, so --repeat has to end by itself after one chip,
  // and that counts as success.
  void bigEndianOnOneChipUntilTheInputEnds() {
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const QString image = rig.WriteFile("image.bin", ChipPattern(Code1.Size));
    const CliRig::Result result =
        rig.Run({"program", image, "--serial", "0x10:4:0x01020304", "--serial-be", "--repeat", "--json"});
    QVERIFY2(result.exitCode == 0, qPrintable(result.Describe()));
    // With --serial-be the high byte is at the lowest address, so the four bytes read in the same
    // order as the number is written.
    QCOMPARE(SerialBytes(rig.sim, 0x10, 4), QByteArray::fromHex("01020304"));
    // A line for the chip the moment it ended, then the summary.
    const QList<QByteArray> lines = result.out.trimmed().split('\n');
    // The output is trimmed before the split because a closing newline would otherwise count as a
    // third, empty line.
    QCOMPARE(lines.size(), 2);
    const QJsonObject chip = QJsonDocument::fromJson(lines[0]).object();
    QCOMPARE(chip["type"].toString(), QString("chip"));
    QCOMPARE(chip["chip"].toInt(), 1);
    QCOMPARE(chip["serial"].toInt(), 0x01020304);
    QCOMPARE(chip["result"].toString(), QString("succeeded"));
    const QJsonObject o = QJsonDocument::fromJson(lines[1]).object();
    QCOMPARE(o["type"].toString(), QString("summary"));
    QCOMPARE(o["passed"].toInt(), 1);
    QCOMPARE(o["failed"].toInt(), 0);
    QCOMPARE(o["chips"].toArray()[0].toObject()["serial"].toInt(), 0x01020304);
  }

  // The number is reserved in the file before the chip is written, so a file
  // that can no longer be kept stops the run before the next chip gets a
  // number that might be handed out again.
  void aSerialFileThatCannotBeKeptStopsTheRunBeforeTheNextChip() {
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const QString image = rig.WriteFile("image.bin", ChipPattern(Code1.Size));
    // The serial file gets a folder of its own, so that it can be made unwritable by removing that
    // folder while the image stays where it is.
    QVERIFY(QDir(rig.Folder()).mkdir("station"));
    const QString serialFile = rig.FilePath("station/next.txt");
    QProcess& cli = rig.Start({"program", image, "--serial", "7F0:2:5", "--serial-file", serialFile, "--repeat"});
    QByteArray err;
    QVERIFY2(WaitForPrompt(cli, err, 1), err.constData());
    QCOMPARE(FileText(serialFile), QByteArray("6\n"));
    // Taken while the program waits at the prompt, so every frame after this index belongs to the
    // attempt at the second chip.
    const qsizetype framesAfterFirstChip = rig.sim.Frames().size();
    QVERIFY(QDir(rig.FilePath("station")).removeRecursively());
    cli.write("\n");
    QVERIFY(cli.waitForFinished(20000));
    err += cli.readAllStandardError();
    QCOMPARE(cli.exitCode(), 3);
    QVERIFY2(err.contains(serialFile.toUtf8()), err.constData());
    // The second chip was not programmed: the unit holds the first one's number.
    QCOMPARE(SerialBytes(rig.sim, 0x7F0, 2), QByteArray::fromHex("0500"));
    // The letter of a frame is at offset 4, and D marks a data block. Other frames may still be
    // sent; only writing is ruled out.
    for (const QByteArray& frame : rig.sim.Frames().mid(framesAfterFirstChip)) QVERIFY(frame.mid(4, 1) != "D");
    QCOMPARE(err.count("Insert the next chip"), 1);
  }

  // Lines that contradict each other: any number taken from such a file
  // might be in a chip already, so the run refuses it before the first frame.
  void refusesASerialFileThatContradictsItself_data() {
    // Each reason is searched for as part of the message, so some rows give just its beginning.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::newRow("returned twice") << QByteArray("10\nreturned 7\nreturned 7\n")
                                    << "line 3: \"returned 7\" contradicts line 2, which lists the same number";
    QTest::newRow("reserved and returned") << QByteArray("10\nreserved 7\nreturned 7\n")
                                           << "line 3: \"returned 7\" contradicts line 2";
    QTest::newRow("reserved twice, a blank line between")
        << QByteArray("10\r\nreserved 0x7\r\n\r\nreserved 7\r\n") << "line 4: \"reserved 7\" contradicts line 2";
    // With 10 as the next number only those below it can have been handed out, so 10 itself is
    // already too high.
    QTest::newRow("reserved at the next number") << QByteArray("10\nreserved 10\n")
                                                 << "line 2: \"reserved 10\" names a number that line 1 says was"
                                                    " never handed out (the next is 10)";
    QTest::newRow("returned above it") << QByteArray("\n10\nreturned 12\n")
                                       << "line 3: \"returned 12\" names a number that line 2 says";
    QTest::newRow("a second next number") << QByteArray("10\n11\n")
                                          << "line 2: the serial file holds \"11\", not the next serial number";
  }
  void refusesASerialFileThatContradictsItself() {
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const QString serialFile = rig.WriteFile("next.txt", content);
    const QString image = rig.WriteFile("image.bin", ChipPattern(Code1.Size));
    // The field names no first number here, only address and width.
    const CliRig::Result result = rig.Run({"program", image, "--serial", "7F0:2", "--serial-file", serialFile});
    QCOMPARE(result.exitCode, 3);
    QVERIFY2(result.err.contains((serialFile + ": " + reason).toUtf8()), qPrintable(result.Describe()));
    QCOMPARE(rig.sim.LogLines(), QStringList());
    // A refused file is left byte for byte as it was, so that somebody can still sort out its
    // lines.
    QCOMPARE(FileText(serialFile), content);
  }

  // The bytes the chip holds after one chip, or (bytes empty) the refusal
  // before the first frame of a number the field cannot hold.
  void writesEachEncodingIntoTheChip_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("bin-le") << "7F0:3:0x123456" << "bin-le" << QByteArray::fromHex("563412");
    QTest::newRow("bin-be") << "7F0:3:0x123456" << "bin-be" << QByteArray::fromHex("123456");
    // Two digits go into each byte, so four bytes hold eight digits and 1234567 gets a leading
    // zero: 01 23 45 67.
    QTest::newRow("bcd") << "7F0:4:1234567" << "bcd" << QByteArray::fromHex("01234567");
    QTest::newRow("ascii-dec") << "7F0:8:1234567" << "ascii-dec" << QByteArray("01234567");
    QTest::newRow("ascii-hex") << "7F0:6:0xABC12" << "ascii-hex" << QByteArray("0ABC12");
    // This number is odd and above 2 to the power of 53, so a detour through a double would change
    // its last digit.
    QTest::newRow("ascii-dec, 16 digits") << "7E0:16:9007199254740993" << "ascii-dec"
                                          << QByteArray("9007199254740993");
    // Two BCD bytes end at 9999 and two hex characters at FF, so both numbers in these last rows
    // are one too large.
    QTest::newRow("bcd past its width") << "7F0:2:10000" << "bcd" << QByteArray();
    QTest::newRow("ascii-hex past its width") << "7F0:2:0x100" << "ascii-hex" << QByteArray();
  }
  void writesEachEncodingIntoTheChip() {
    QFETCH(QString, field);
    QFETCH(QString, encoding);
    QFETCH(QByteArray, bytes);
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const QString image = rig.WriteFile("image.bin", ChipPattern(Code1.Size));
    const CliRig::Result result = rig.Run({"program", image, "--serial", field, "--serial-encoding", encoding});
    if (bytes.isEmpty()) {
      QCOMPARE(result.exitCode, 3);
      QVERIFY2(result.err.contains(("as " + encoding).toUtf8()), qPrintable(result.Describe()));
      QCOMPARE(rig.sim.LogLines(), QStringList());
      return;
    }
    QVERIFY2(result.exitCode == 0, qPrintable(result.Describe()));
    // Takes the part before the first colon as hex: "7F0:3:0x123456" gives 7F0H, which is 2032.
    const int address = field.section(':', 0, 0).toInt(nullptr, 16);
    QCOMPARE(SerialBytes(rig.sim, address, int(bytes.size())), bytes);
    // Around the field the image is as loaded.
    QCOMPARE(rig.sim.ChipImage().left(address), ChipPattern(Code1.Size).left(address));
    QCOMPARE(rig.sim.ChipImage().mid(address + bytes.size()), ChipPattern(Code1.Size).mid(address + bytes.size()));
  }

  // The last number of the range goes into a chip; the chip after it is not
  // started, whether the numbers are counted in memory or in the file.
  void theRangeEndsBeforeTheChipThatWouldPassIt_data() {
    QTest::addColumn<bool>("withFile");
    QTest::newRow("in memory") << false;
    QTest::newRow("serial file") << true;
  }
  // The numbers start at 10 and go up by 5: 10 (0A 00), then 15 (0F 00). The next would be 20,
  // past the end of 17, so the third chip is refused. The end need not be a number that the steps
  // reach.
  void theRangeEndsBeforeTheChipThatWouldPassIt() {
    QFETCH(bool, withFile);
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const QString image = rig.WriteFile("image.bin", ChipPattern(Code1.Size));
    QStringList args{"program", image, "--serial", "7F0:2:10:5", "--serial-end", "17", "--repeat"};
    const QString serialFile = rig.FilePath("next.txt");
    if (withFile) args << "--serial-file" << serialFile;
    QProcess& cli = rig.Start(args);
    QByteArray err;
    QVERIFY2(WaitForPrompt(cli, err, 1), err.constData());
    QCOMPARE(SerialBytes(rig.sim, 0x7F0, 2), QByteArray::fromHex("0A00"));
    cli.write("\n");
    QVERIFY2(WaitForPrompt(cli, err, 2), err.constData());
    QCOMPARE(SerialBytes(rig.sim, 0x7F0, 2), QByteArray::fromHex("0F00"));
    const qsizetype framesAfterLastNumber = rig.sim.LogLines().size();
    cli.write("\n");
    QVERIFY(cli.waitForFinished(10000));
    err += cli.readAllStandardError();
    QCOMPARE(cli.exitCode(), 3);
    QVERIFY2(err.contains("the serial range ends at 17"), err.constData());
    // The log has not grown at all, so the range is checked before anything is sent for the next
    // chip.
    QCOMPARE(rig.sim.LogLines().size(), framesAfterLastNumber);
    // The file moves on to 20 although that lies past the end; this is what lets a later run see
    // that the range is used up.
    if (withFile) QCOMPARE(FileText(serialFile), QByteArray("20\n"));
    // A run started past the end sends nothing at all.
    if (withFile) {
      // The unit's log still holds the two programmed chips, and the check below needs it empty.
      rig.sim.ClearLog();
      const CliRig::Result again = rig.Run({"program", image, "--serial", "7F0:2:10:5", "--serial-end", "17",
                                            "--serial-file", serialFile});
      QCOMPARE(again.exitCode, 3);
      QVERIFY2(again.err.contains("the serial range ends at 17"), qPrintable(again.Describe()));
      QCOMPARE(rig.sim.LogLines(), QStringList());
    }
  }

  void refusesAFieldOutsideTheChip() {
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const QString image = rig.WriteFile("image.bin", ChipPattern(Code1.Size));
    // Two bytes from 7FFH would take up 7FFH and 800H; the first is the chip's last address, the
    // second lies outside.
    const CliRig::Result result = rig.Run({"program", image, "--serial", "7FF:2"});
    QCOMPARE(result.exitCode, 3);
    QVERIFY2(result.err.contains("do not lie inside the chip's range 0H to 7FFH"), qPrintable(result.Describe()));
    QCOMPARE(rig.sim.LogLines(), QStringList());
  }
};

QTEST_MAIN(CliSerialTest)
#include "tst_cli_serial.moc"

/*
 * Runs the command-line program against a simulated programmer unit and checks its exit status
 * together with what reached stdout, stderr and the unit. A table holds one run per row: the chip,
 * the faults the simulator shall show, the arguments and the expected results, which one test
 * function turns into a run in a fresh CliRig. In the table 0 is success, 1 a chip that fails, 2 a
 * port or unit that fails, 3 wrong input and 4 a device or function that is not supported. The
 * remaining tests build their own rigs, for overlapping or repeated runs and for closer checks of
 * the output.
 */
#include <QtTest/QtTest>

#include "app/DeviceInfo.h"
#include "buffer/Crc32.h"
#include "tests/cli/CliFixtures.h"
#include "tests/cli/CliRig.h"
#include "tests/ops/FunctionRig.h"

using namespace modFunc;

namespace {

const DeviceInfo Code1Big{"AT89C55", "", "", 1, 8192, 0, 0, 0};
const DeviceInfo Code20{"AT28C64", "", "", 20, 1024, 64, 0, 0};
// At 70000 bytes this device is larger than the 65536 at which the image written for a row is
// capped; its row expects exit 4 before any frame is sent.
const DeviceInfo TooLarge{"HUGE", "", "", 1, 70000, 0, 0, 0};

// AnyFrames leaves the unit's log unchecked, NothingSent requires it to be empty, and OnlyIdentify
// requires exactly one line, so a repeated identify frame fails the row too.
enum Sent { AnyFrames, NothingSent, OnlyIdentify };

struct ExitCase {
  DeviceInfo device = Code1;
  QStringList simOptions;
  bool patternChip = false;
  QList<int> autoSteps;
  // IMAGE: a binary file of the chip pattern; BADHEX: a HEX file whose third
  // record has a wrong checksum; MISSING: a file that does not exist; LINK:
  // the unit's link.
  QStringList args;
  QString environment;  // NAME=VALUE, LINK replaced
  QByteArray settings;  // quorven.cfg instead of the rig's
  int exitCode = 0;
  // An empty list leaves stdout unchecked; it does not demand that stdout be empty.
  QStringList out;  // the stdout lines, when given
  QString err;      // part of stderr, when given
  Sent sent = AnyFrames;
};

// Works on its own copy of the list and replaces the placeholders wherever they occur in an item,
// so "QUORVEN_COM3=LINK" becomes the variable's name, "=" and the link's path. The match is
// case-sensitive, which keeps "image.bin" apart from IMAGE. Later replacements also scan the text
// put in by earlier ones, so no path may contain a placeholder word.
QStringList Replaced(QStringList items, const CliRig& rig, const QString& image, const QString& badHex) {
  for (QString& item : items) {
    item.replace("IMAGE", image).replace("BADHEX", badHex).replace("MISSING", rig.FilePath("missing.hex"));
    item.replace("LINK", rig.sim.LinkPath());
  }
  return items;
}

}  // namespace

// The macro specialises a Qt template and has to stand at global scope, hence after the unnamed
// namespace. The test data table stores ExitCase values through the metatype system.
Q_DECLARE_METATYPE(ExitCase)

// Every exit status from a real cause: a chip that fails, a unit that does
// not answer or is unplugged, files and catalogue records that are wrong.
class CliExitCodesTest : public QObject {
  Q_OBJECT

private slots:
  void exitsWithWhatHappened_data() {
    QTest::addColumn<ExitCase>("c");
    // One variable serves all rows. Assigning {} before a row brings back the member defaults,
    // such as Code1 and exit 0; without it the row would inherit the faults and expectations of
    // the one before.
    ExitCase c;
    c = {};
    c.patternChip = true, c.args = {"verify", "IMAGE"}, c.out = {"Verifying ...   OK!"};
    QTest::newRow("0: verify equal") << c;
    c = {};
    c.patternChip = true, c.simOptions = {"--stuck", "0x1A3=0x00"}, c.args = {"verify", "IMAGE"}, c.exitCode = 1;
    c.out = {"Verify Error at 01A3"};
    QTest::newRow("1: verify mismatch") << c;
    c = {};
    // The larger chip is needed for a high address: 0x1234 is 4660, inside its 8192 bytes. The
    // message gives the address as four hex digits without a prefix.
    c.device = Code1Big, c.simOptions = {"--stuck", "0x1234=0x7F"}, c.args = {"blank"}, c.exitCode = 1;
    c.out = {"Blank Error at 1234"};
    QTest::newRow("1: blank error") << c;
    c = {};
    c.simOptions = {"--w-error", "0x1A0"}, c.args = {"program", "IMAGE"}, c.exitCode = 1;
    c.out = {"Program Error at 01A0"};
    QTest::newRow("1: program error") << c;
    c = {};
    // Programming reports OK although the cell is stuck, and the next step finds it. The whole of
    // stdout is compared, so a third line from step 5 would fail the row.
    c.simOptions = {"--stuck", "0x10=0x7F"}, c.autoSteps = {3, 4, 5}, c.args = {"auto", "IMAGE"}, c.exitCode = 1;
    c.out = {"Programming ...   OK!", "Verify Error at 0010"};
    QTest::newRow("1: a failing Auto step ends the sequence") << c;
    c = {};
    c.simOptions = {"--silent"}, c.args = {"verify", "IMAGE"}, c.exitCode = 2, c.err = "Cannot find device at ";
    c.sent = OnlyIdentify;
    QTest::newRow("2: silent unit") << c;
    c = {};
    c.simOptions = {"--silent-to", "R"}, c.args = {"verify", "IMAGE"}, c.exitCode = 2;
    c.out = {"Verifying ...   Device Fault!"}, c.err = "Communication Error!";
    QTest::newRow("2: no reply to a block read") << c;
    c = {};
    c.simOptions = {"--hangup-after", "6"}, c.args = {"program", "IMAGE"}, c.exitCode = 2;
    QTest::newRow("2: line unplugged under Program") << c;
    c = {};
    // The chip equals the image, so without the stray byte this verify would succeed; the fault
    // comes from the line alone.
    c.patternChip = true, c.simOptions = {"--stray", "S1:200"}, c.args = {"verify", "IMAGE"}, c.exitCode = 2;
    c.out = {"Verifying ...   Device Fault!"}, c.err = "Communication Error!";
    QTest::newRow("2: a stray byte after a session reply") << c;
    c = {};
    c.simOptions = {"--silent-after", "5"}, c.args = {"erase"}, c.exitCode = 2;
    c.out = {"Erasing ...   Device Fault!"}, c.err = "Communication Error!";
    QTest::newRow("2: Erase whose closing goes unanswered") << c;
    c = {};
    c.args = {"--port", "/nonexistent/ttyQUORVEN", "erase"}, c.exitCode = 2, c.err = "/nonexistent/ttyQUORVEN";
    c.sent = NothingSent;
    QTest::newRow("2: port cannot be opened") << c;
    c = {};
    c.args = {"--port", "3", "detect"}, c.environment = "QUORVEN_COM3=LINK", c.out = {"Firmware: QUORVEN V1.0"};
    c.sent = OnlyIdentify;
    QTest::newRow("0: COM3 through QUORVEN_COM3") << c;
    c = {};
    // No --port is given here: the 3 on the first line of the settings selects the port, which the
    // environment variable then leads to the simulated unit.
    c.args = {"detect"}, c.settings = "3\r\n1\r\n1\r\n\"1.0\"\r\n\"x\"\r\n", c.environment = "QUORVEN_COM3=LINK";
    c.out = {"Firmware: QUORVEN V1.0"}, c.sent = OnlyIdentify;
    QTest::newRow("0: the port of quorven.cfg") << c;
    c = {};
    c.args = {"program", "MISSING"}, c.exitCode = 3, c.err = "missing.hex", c.sent = NothingSent;
    QTest::newRow("3: missing file") << c;
    c = {};
    // Only the file name and line number are pinned, since the expected text stops before the
    // reason.
    c.args = {"program", "BADHEX"}, c.exitCode = 3, c.err = "bad.hex: Line 3: ", c.sent = NothingSent;
    QTest::newRow("3: malformed HEX") << c;
    c = {};
    c.args = {"--device", "AT27C64", "erase"}, c.exitCode = 3, c.err = "has no device of that name", c.sent = NothingSent;
    QTest::newRow("3: unknown device") << c;
    c = {};
    c.args = {"erase"}, c.settings = "1\r\n99\r\n1\r\n\"1.0\"\r\n\"x\"\r\n", c.exitCode = 3;
    c.err = "quorven.cfg: Line 2: item 2 (DeviceCount) is 99, outside 0 to 50.", c.sent = NothingSent;
    QTest::newRow("3: bad settings file") << c;
    c = {};
    c.args = {"read", "/nonexistent/folder/chip.hex"}, c.exitCode = 3, c.err = "does not exist", c.sent = NothingSent;
    QTest::newRow("3: read into a folder that is not there") << c;
    c = {};
    c.args = {"erase", "--fast"}, c.exitCode = 3, c.err = "Unknown option 'fast'", c.sent = NothingSent;
    QTest::newRow("3: usage") << c;
    c = {};
    c.args = {"ports", "--probe", "--port", "LINK", "x"}, c.exitCode = 3, c.sent = NothingSent;
    // The newline at the end of the expected text pins the end of the message: nothing may follow
    // the quoted word.
    c.err = "quorven-cli ports: takes no words besides its options, not \"x\"\n";
    QTest::newRow("3: ports with a word") << c;
    c = {};
    c.args = {"station", "--port", "LINK", "--probe", "erase"}, c.exitCode = 3, c.sent = NothingSent;
    c.err = "quorven-cli station: --probe applies to ports, not to station\n";
    QTest::newRow("3: station with an option of ports") << c;
    c = {};
    c.device = TooLarge, c.args = {"read", "chip.bin"}, c.exitCode = 4, c.err = "cannot be driven", c.sent = NothingSent;
    QTest::newRow("4: device outside the design") << c;
    c = {};
    // The message is expected on stdout and on stderr. The sent frames are left unchecked, so the
    // row does not say whether the unit was contacted.
    c.device = Code20, c.args = {"erase"}, c.exitCode = 4, c.out = {"Function not supported!"};
    c.err = "Function not supported!\n";
    QTest::newRow("4: erase not supported for code 20") << c;
  }
  // Settings and environment are put in place before the run, because the program reads them as it
  // starts. The exit status is checked first, with the full result as the failure text, and then
  // only those expectations that the row gives.
  void exitsWithWhatHappened() {
    QFETCH(ExitCase, c);
    CliRig rig(c.device, c.simOptions, c.patternChip ? ChipPattern(c.device.Size) : QByteArray(), c.autoSteps);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const QString image = rig.WriteFile("image.bin", ChipPattern(qMin(c.device.Size, 65536)));
    // The fixture is copied into the run folder under the name bad.hex, which is the name the
    // expected message carries.
    QFile good(QUORVEN_SOURCE_DIR "/tests/files/fixtures/checksum_line3.hex");
    QVERIFY(good.open(QIODevice::ReadOnly));
    const QString badHex = rig.WriteFile("bad.hex", good.readAll());
    if (!c.settings.isEmpty()) rig.WriteFile("quorven.cfg", c.settings);
    if (!c.environment.isEmpty()) {
      // Only the first two pieces are used, so a value in a row must not contain a further "=".
      const QStringList pair = Replaced({c.environment}, rig, image, badHex).first().split('=');
      rig.environment.insert(pair[0], pair[1]);
    }

    const CliRig::Result result = rig.Run(Replaced(c.args, rig, image, badHex));
    QVERIFY2(result.exitCode == c.exitCode, qPrintable(result.Describe()));
    if (!c.out.isEmpty()) QCOMPARE(result.OutLines(), c.out);
    if (!c.err.isEmpty()) QVERIFY2(QString::fromLocal8Bit(result.err).contains(c.err), qPrintable(result.Describe()));
    if (c.sent == NothingSent) QCOMPARE(rig.sim.LogLines(), QStringList());
    if (c.sent == OnlyIdentify) QCOMPARE(rig.sim.LogLines(), QStringList{"00 00 00 01 49"});
  }

  // Two runs on one unit through two names, its device and a link to it:
  // the second is refused and sends nothing, the first goes on undisturbed.
  void secondRunOnTheSameDeviceIsRefused() {
    // The delayed replies to R keep the first run busy long enough for the second to meet it.
    CliRig rig(Code1, {"--delay", "R:200"}, ChipPattern(Code1.Size));
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const QString image = rig.WriteFile("image.bin", ChipPattern(Code1.Size));
    QProcess& first = rig.Start({"--port", rig.sim.DevicePath(), "verify", image});
    // Waits for the first run's block read (52 is the ASCII letter R). Started earlier, the second
    // run could reach the port before the first holds it.
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim.LogLines().filter(QRegularExpression("^00 00 00 06 52")).size() > 0, 10000);

    const CliRig::Result second = rig.Run({"--port", rig.sim.LinkPath(), "detect"});
    QVERIFY2(second.exitCode == 2, qPrintable(second.Describe()));
    const QString said = QString::fromLocal8Bit(second.err);
    // The message must show the name this user gave, the link, though the first run opened the
    // device path, and must name the process holding it.
    QVERIFY2(said.contains(rig.sim.LinkPath() + " is in use by another program (pid " +
                           QString::number(first.processId()) + ")"),
             qPrintable(second.Describe()));
    // A port in use is no matter of permissions, so no hint at the dialout group may appear.
    QVERIFY2(!said.contains("dialout"), qPrintable(second.Describe()));

    QVERIFY(first.waitForFinished(20000));
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(QString::fromLocal8Bit(first.readAllStandardOutput()).trimmed(), QString("Verifying ...   OK!"));
    // One identify frame in total belongs to the first run; another would mean that the refused
    // run had reached the unit.
    QCOMPARE(rig.sim.LogLines().filter("00 00 00 01 49").size(), 1);
  }

  void jsonCarriesTheResultAndNothingElseOnStdout() {
    CliRig rig(Code1, {"--stuck", "0x1A3=0x00"}, ChipPattern(Code1.Size));
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const QString image = rig.WriteFile("image.bin", ChipPattern(Code1.Size));
    const CliRig::Result result = rig.Run({"verify", image, "--json"});
    QCOMPARE(result.exitCode, 1);
    // A single newline means a single line: the JSON object without progress or message text
    // around it.
    QCOMPARE(result.out.count('\n'), 1);
    const QJsonObject o = QJsonDocument::fromJson(result.out).object();
    QCOMPARE(o["command"].toString(), QString("verify"));
    QCOMPARE(o["device"].toString(), QString("AT89C52"));
    QCOMPARE(o["result"].toString(), QString("chip failure"));
    QCOMPARE(o["exit_code"].toInt(), 1);
    QCOMPARE(o["messages"].toArray(), QJsonArray{"Verify Error at 01A3"});
    QCOMPARE(o["address"].toString(), QString("01A3"));
    QVERIFY(o["seconds"].toDouble() > 0.4);
    const QByteArray pattern = ChipPattern(Code1.Size);
    const uint32_t crc = Crc32(reinterpret_cast<const uint8_t*>(pattern.constData()), size_t(pattern.size()));
    // Eight upper-case hex digits with leading zeros, so 0xBADF00D would be written "0BADF00D".
    QCOMPARE(o["image_crc32"].toString(), QString("%1").arg(crc, 8, 16, QChar('0')).toUpper());
    QCOMPARE(o["image_size"].toInt(), Code1.Size);
  }

  void refusesRecordsThatTheirNameCallsBinary() {
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    // The first record puts the four bytes 01 02 03 04 at address 0; its checksum F2 brings the
    // sum to a multiple of 256 (04+01+02+03+04 = 0E, 0E+F2 = 100). The second record ends the
    // file.
    const QString records = rig.WriteFile("firmware.dat", ":0400000001020304F2\r\n:00000001FF\r\n");
    const CliRig::Result byName = rig.Run({"program", records});
    QVERIFY2(byName.exitCode == 3, qPrintable(byName.Describe()));
    QVERIFY2(byName.err.contains("firmware.dat: the content of the file is Intel Hex, but its name makes it Binary;"
                                 " give --format hex to read its records, or --format bin to load it as it is"),
             qPrintable(byName.Describe()));
    // Checked before the two accepted runs below, which do send frames to the same unit.
    QCOMPARE(rig.sim.LogLines(), QStringList());

    const CliRig::Result asHex = rig.Run({"program", records, "--format", "hex"});
    QVERIFY2(asHex.exitCode == 0 && !asHex.err.contains("Warning"), qPrintable(asHex.Describe()));
    // Read as records, the file fills four bytes, and the fifth is still FF.
    QCOMPARE(rig.sim.ChipImage().left(5), QByteArray::fromHex("01020304FF"));
    const CliRig::Result asBinary = rig.Run({"program", records, "--format", "bin"});
    QVERIFY2(asBinary.exitCode == 0, qPrintable(asBinary.Describe()));
    QVERIFY2(asBinary.err.contains("Warning: the content of " + records.toLocal8Bit() +
                                   " is Intel Hex; it is loaded as Binary, as --format says"),
             qPrintable(asBinary.Describe()));
    // Loaded as it is, the file begins with the characters of its first record, not with the bytes
    // they encode.
    QCOMPARE(rig.sim.ChipImage().left(4), QByteArray(":040"));
  }

  void quietPrintsOnlyErrors() {
    CliRig rig(Code1, {"--silent-to", "R"});
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    // With --quiet the "Device Fault!" line moves to stderr; without it, the table above expects
    // such a line on stdout.
    const CliRig::Result result = rig.Run({"blank", "--quiet"});
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.out, QByteArray());
    QCOMPARE(QString::fromLocal8Bit(result.err).trimmed(),
             QString("Communication Error!\nBlank Checking ...   Device Fault!"));
  }

  void logsEveryStepAndShowsItsProgress() {
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const QString log = rig.WriteFile("station.log", "earlier line\n");
    // The expected progress runs in eighths cut to whole percents: 12.5 gives 12 and 37.5 gives
    // 37. A step of an eighth is more than a tenth, so none of the eight is left out.
    const CliRig::Result result = rig.Run({"blank", "--log", log});
    QCOMPARE(result.exitCode, 0);
    // Into a pipe, progress comes as a line each time another tenth is reached.
    QCOMPARE(QString::fromLocal8Bit(result.err).split('\n', Qt::SkipEmptyParts),
             (QStringList{"Blank Checking ... 12%", "Blank Checking ... 25%", "Blank Checking ... 37%",
                          "Blank Checking ... 50%", "Blank Checking ... 62%", "Blank Checking ... 75%",
                          "Blank Checking ... 87%", "Blank Checking ... 100%"}));
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.first(), QString("earlier line"));
    const QRegularExpression stamped(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d  )");
    // The first line was in the file before the run and carries no time stamp. Finding it still
    // there shows that the log is appended to.
    for (const QString& line : lines.mid(1)) QVERIFY2(stamped.match(line).hasMatch(), qPrintable(line));
    const QString text = lines.join('\n');
    QVERIFY2(text.contains("  Blank Checking ...   OK!"), qPrintable(text));
    QVERIFY2(lines.last().endsWith("  Result: succeeded (exit status 0)"), qPrintable(text));
  }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included after
// it.
QTEST_MAIN(CliExitCodesTest)
#include "tst_cli_exit_codes.moc"

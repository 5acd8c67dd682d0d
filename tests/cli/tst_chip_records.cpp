/*
 * Runs the program against a simulated chip with a history database and checks what the history
 * then holds and tells. The first test reads the record straight from the database and compares it
 * with the file, the chip and the command line. The second fills one database with three runs and
 * queries it through the history command, as JSON, as CSV and as summaries. The last gives that
 * command filters it has to refuse.
 */
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <QtTest/QtTest>

#include "app/DeviceInfo.h"
#include "buffer/Crc32.h"
#include "production/History.h"
#include "tests/cli/CliFixtures.h"
#include "tests/cli/CliRig.h"
#include "tests/cli/StationRig.h"
#include "tests/ops/FunctionRig.h"

namespace {

// toHex gives lower-case digits, which is the form the record is compared in.
QString Sha256(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

uint32_t Crc(const QByteArray& bytes) { return modFunc::Crc32(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())); }

// Output that is no JSON array gives an empty array, so a broken reply shows up as missing
// records.
QJsonArray JsonRecords(const CliRig::Result& result) { return QJsonDocument::fromJson(result.out).array(); }

}  // namespace

// A record a quality engineer can hold a chip against: which image, as
// which bytes, with which number, in which run, round and unit.
class ChipRecordsTest : public QObject {
  Q_OBJECT

private slots:
  void aRecordNamesTheImageAndWhatTheChipReceived_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("fromStandardInput");
    QTest::addColumn<bool>("withSerial");
    // The serial option is address, width and first number: 7F0 is hexadecimal, 2 is in bytes and
    // 1000 is decimal.
    QTest::newRow("program with a serial number") << QStringList{"program", "image.bin", "--serial", "7F0:2:1000"} << false
                                                  << true;
    // Standard input has no file name whose ending could tell the format, so the format is given.
    QTest::newRow("verify from standard input") << QStringList{"verify", "-", "--format", "bin"} << true << false;
    QTest::newRow("read") << QStringList{"read", "image.bin"} << false << false;
  }
  void aRecordNamesTheImageAndWhatTheChipReceived() {
    QFETCH(QStringList, args);
    QFETCH(bool, fromStandardInput);
    QFETCH(bool, withSerial);
    const QByteArray image = ChipPattern(Code1.Size);
    const bool read = args.first() == "read";
    // Read and verify need a chip that already holds the image; program gets no content for the
    // chip, since it writes the image itself.
    CliRig rig(Code1, {}, read || fromStandardInput ? image : QByteArray());
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    if (!read) rig.WriteFile("image.bin", image);
    // --history goes before the command, so that the recorded command line still ends with exactly
    // args, as checked below.
    const CliRig::Result result = rig.Run(QStringList{"--history", "h.db"} + args, fromStandardInput ? image : QByteArray());
    QVERIFY2(result.exitCode == 0, qPrintable(result.Describe()));

    const QList<ChipRecord> records = HistoryRecords(rig.FilePath("h.db"));
    QCOMPARE(records.size(), 1);
    const ChipRecord& r = records[0];
    const QByteArray chip = rig.sim.ChipImage().left(Code1.Size);
    // The file's bytes as read, or for read as written.
    QCOMPARE(r.imageSha256, Sha256(read ? FileBytes(rig.FilePath("image.bin")) : image));
    // The image's checksum is taken before the serial number is put in, so it stays that of the
    // plain pattern even when the chip received other bytes.
    QCOMPARE(r.imageCrc32, std::optional<uint32_t>(Crc(image)));
    QCOMPARE(r.chipCrc32, std::optional<uint32_t>(Crc(chip)));
    // The number is in the chip, not in the image.
    QCOMPARE(r.imageCrc32 != r.chipCrc32, withSerial);
    QCOMPARE(r.file, fromStandardInput ? QString("-") : QString("image.bin"));
    QCOMPARE(r.filePath, fromStandardInput ? QString() : QFileInfo(rig.FilePath("image.bin")).absoluteFilePath());
    // The rig hands the program a link; the record has to name the device node the link leads to,
    // since a link can later point elsewhere.
    QCOMPARE(r.devicePath, QFileInfo(rig.sim.LinkPath()).canonicalFilePath());
    QVERIFY2(r.devicePath.startsWith("/dev/"), qPrintable(r.devicePath));
    // Only the two ends are compared, because the port between them differs from run to run.
    QVERIFY2(r.commandLine.startsWith("quorven-cli --port ") && r.commandLine.endsWith(args.join(' ')),
             qPrintable(r.commandLine));
    QCOMPARE(QUuid::fromString(r.runId).isNull(), false);
    // A single run without --round counts as round 1, and one without --unit leaves the unit
    // empty.
    QCOMPARE(r.round, std::optional<int>(1));
    QCOMPARE(r.unit, QString());
    if (withSerial) {
      QCOMPARE(r.serial, std::optional<uint64_t>(1000));
      QCOMPARE(r.serialAddress, std::optional<int32_t>(0x7F0));
      QCOMPARE(r.serialWidth, std::optional<int>(2));
      QCOMPARE(r.serialEncoding, QString("bin-le"));
      // 1000 is 03E8H, least significant byte first, as the chip holds it.
      QCOMPARE(r.serialBytes, QString("E803"));
      QCOMPARE(chip.mid(0x7F0, 2), QByteArray("\xE8\x03", 2));
    } else {
      QVERIFY(!r.serialAddress);
      QCOMPARE(r.serialEncoding, QString());
    }
  }

  // The filters find a chip by what is known of it, one alone or together;
  // the summary counts by unit and by operator; an unknown value is null in
  // JSON and empty in CSV, where the record's id leads.
  void historyFindsChipsAndSumsThemUp() {
    CliRig rig(Code1);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const QByteArray image = ChipPattern(Code1.Size);
    rig.WriteFile("image.bin", image);
    rig.WriteFile("other.bin", QByteArray(Code1.Size, '\x5A'));
    const QStringList db{"--history", "h.db"};
    // The expectations below all rest on these three runs. The first two share run R1 and the same
    // image, but differ in unit, operator, round and number. The third has neither a run name nor
    // a serial number and programs another file.
    for (const QStringList& run :
         {QStringList{"--unit", "A", "--operator", "Ana", "--run", "R1", "program", "image.bin", "--serial", "7F0:2:1000"},
          QStringList{"--unit", "B", "--operator", "Bo", "--run", "R1", "--round", "2", "program", "image.bin", "--serial",
                      "7F0:2:2000"},
          QStringList{"--unit", "A", "--operator", "Ana", "program", "other.bin"}}) {
      const CliRig::Result result = rig.Run(db + run);
      QVERIFY2(result.exitCode == 0, qPrintable(result.Describe()));
    }
    const QString sha = Sha256(image);
    // The serials expected for each filter, in the order the chips were programmed. An empty
    // string stands for a record without a number, an empty list for no record at all.
    const struct {
      QStringList filter;
      QStringList serials;
    } cases[] = {
        {{"--run", "R1"}, {"1000", "2000"}},
        {{"--unit", "A"}, {"1000", ""}},
        {{"--serial", "2000"}, {"2000"}},
        {{"--file", sha.left(8).toUpper()}, {"1000", "2000"}},
        {{"--file", Sha256(QByteArray(Code1.Size, '\x5A'))}, {""}},
        {{"--run", "R1", "--unit", "B"}, {"2000"}},
        {{"--serial", "1000", "--unit", "B"}, {}},
    };
    for (const auto& c : cases) {
      // RunCli adds no port, which shows that the history is read without a unit.
      const CliRig::Result result = RunCli(rig.Folder(), QStringList{"history"} + db + c.filter + QStringList{"--json"});
      QVERIFY2(result.exitCode == 0, qPrintable(result.Describe()));
      QStringList serials;
      // toString gives an empty string for null, and for a JSON number too, so 1000 is found only
      // if the program writes serials as strings.
      for (const QJsonValue& v : JsonRecords(result)) serials << v["serial"].toString();
      QVERIFY2(serials == c.serials, qPrintable(c.filter.join(' ') + ": " + serials.join(',')));
    }

    // Without a filter all three records come, the oldest first: index 0 is unit A with 1000,
    // index 2 the run without a number.
    const QJsonArray all = JsonRecords(RunCli(rig.Folder(), QStringList{"history"} + db + QStringList{"--json"}));
    QCOMPARE(all.size(), 3);
    const QJsonObject plain = all[2].toObject();
    for (const char* unknown : {"serial", "serial_address", "serial_bytes", "job", "address"})
      QVERIFY2(plain[unknown].isNull(), unknown);
    QCOMPARE(all[1]["round"].toInt(), 2);
    QCOMPARE(all[0]["run_id"].toString(), QString("R1"));
    // The third run was given no name, so its id must be one of its own and not the R1 of the runs
    // before it.
    QVERIFY(all[2]["run_id"].toString() != "R1");
    QCOMPARE(all[0]["image_sha256"].toString(), sha);

    const CliRig::Result csv = RunCli(rig.Folder(), QStringList{"history"} + db + QStringList{"--csv"});
    const QStringList lines = csv.OutLines();
    // The heading and one line for each of the three records.
    QCOMPARE(lines.size(), 4);
    QVERIFY2(lines[0].startsWith("id,started,"), qPrintable(lines[0]));
    // Splitting at every comma holds only while no field up to serial_bytes contains a comma
    // itself.
    const QStringList header = lines[0].split(',');
    const QStringList third = lines[3].split(',');
    QCOMPARE(third.value(0), QString::number(plain["id"].toInt()));
    // A missing column would give an empty string here too; the next check finds E803 in the same
    // column and so proves that it exists.
    QCOMPARE(third.value(header.indexOf("serial_bytes")), QString());
    QCOMPARE(lines[1].split(',').value(header.indexOf("serial_bytes")), QString("E803"));

    // Squeezes the padding between columns, so that the rows compare whatever the column widths
    // are.
    const auto summary = [&](const QString& by) {
      QStringList rows;
      for (const QString& line : RunCli(rig.Folder(), QStringList{"history"} + db + QStringList{"--summary", "--by", by}).OutLines())
        rows << line.simplified();
      return rows;
    };
    QCOMPARE(summary("unit"), (QStringList{"unit chips passed failed yield %", "A 2 2 0 100.0", "B 1 1 0 100.0"}));
    QCOMPARE(summary("operator"),
             (QStringList{"operator chips passed failed yield %", "Ana 2 2 0 100.0", "Bo 1 1 0 100.0"}));
    // The day depends on when the test runs, so the first word of the row is cut off and only the
    // device and its counts are compared.
    QCOMPARE(summary("day").value(1).section(' ', 1), QString("AT89C52 3 3 0 100.0"));
  }

  void historyRefusesAFilterItCannotUse_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");
    QTest::newRow("--by without --summary") << QStringList{"--by", "unit"} << "--by needs --summary";
    QTest::newRow("--by something else") << QStringList{"--summary", "--by", "week"} << "expected day, unit or operator";
    QTest::newRow("--file not hexadecimal") << QStringList{"--file", "xyz"} << "expected 1 to 64 hexadecimal digits";
    QTest::newRow("--serial not a number") << QStringList{"--serial", "7F0:2"} << "expected a decimal number";
  }
  void historyRefusesAFilterItCannotUse() {
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    QTemporaryDir dir;
    // The database does not exist beforehand, so the refusal cannot come from anything stored in
    // it.
    const CliRig::Result result = RunCli(dir.path(), QStringList{"history", "--history", dir.filePath("h.db")} + args);
    QCOMPARE(result.exitCode, 3);
    QVERIFY2(QString::fromLocal8Bit(result.err).contains(error), qPrintable(result.Describe()));
  }
};

QTEST_MAIN(ChipRecordsTest)
#include "tst_chip_records.moc"

/*
 * Drives the command-line program through CliRig and checks its exit code, its output lines and
 * the contents of the simulated chip. The round trip uses two rigs in turn: the first is only
 * read, and the second is made without the pattern, so the pattern found there must have come
 * through the file. Between the two, the file is loaded straight into Buffer, which tells a bad
 * read from a bad program. The failure test compares the folder before and after a read that ends
 * with exit code 2.
 */
#include <QtTest/QtTest>

#include "app/DeviceInfo.h"
#include "buffer/Buffer.h"
#include "files/FileLoad.h"
#include "tests/cli/CliFixtures.h"
#include "tests/cli/CliRig.h"
#include "tests/ops/FunctionRig.h"

using namespace modFunc;

// A 64 KiB chip read into a file, that file programmed into an erased chip
// and verified against it, through each file format; and a read that fails
// leaves nothing behind.
class CliRoundTripTest : public QObject {
  Q_OBJECT

private slots:
  void readProgramVerify_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("format");
    QTest::newRow("Intel HEX by its name") << "chip.hex" << QStringList{};
    QTest::newRow("binary by its name") << "chip.bin" << QStringList{};
    QTest::newRow("S-records by their name") << "chip.s19" << QStringList{};
    // The name chip.img stands for no format here, so the same --format option has to go to read,
    // program and verify alike.
    QTest::newRow("Intel HEX given") << "chip.img" << QStringList{"--format", "hex"};
  }
  void readProgramVerify() {
    QFETCH(QString, name);
    QFETCH(QStringList, format);
    const QByteArray pattern = ChipPattern(Chip64K.Size);
    // A folder of this run's own: another run of this test at the same time
    // must not find, replace or remove the file.
    QTemporaryDir kept;
    QVERIFY(kept.isValid());
    QString file;
    {
      CliRig source(Chip64K, {}, pattern);
      QVERIFY2(source.Failure().isEmpty(), qPrintable(source.Failure()));
      file = source.FilePath(name);
      const CliRig::Result read = source.Run(QStringList{"read", file} + format);
      QVERIFY2(read.exitCode == 0, qPrintable(read.Describe()));
      QCOMPARE(read.OutLines(), QStringList{"Reading ...   OK!"});
      // The file outlives its folder's rig.
      QVERIFY(QFile::copy(file, kept.filePath(name)));
    }
    file = kept.filePath(name);
    // Buffer outlives each data row, so it is emptied first; otherwise the pattern loaded by the
    // row before could make the comparison below pass.
    ClearBuffer();
    QVERIFY(!LoadFileIntoBuffer(file, format.isEmpty() ? FormatFromName(file) : FileFormat::IntelHex, 0, 0));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(Buffer.data()), Chip64K.Size), pattern);

    CliRig target(Chip64K);
    QVERIFY2(target.Failure().isEmpty(), qPrintable(target.Failure()));
    const CliRig::Result program = target.Run(QStringList{"program", file} + format);
    QVERIFY2(program.exitCode == 0, qPrintable(program.Describe()));
    // The chip is compared before verify runs, so the program's own verdict is not the only
    // evidence that the bytes arrived.
    QCOMPARE(target.sim.ChipImage(), pattern);
    const CliRig::Result verify = target.Run(QStringList{"verify", file} + format);
    QVERIFY2(verify.exitCode == 0, qPrintable(verify.Describe()));
    QCOMPARE(verify.OutLines(), QStringList{"Verifying ...   OK!"});
  }

  void aFailedReadLeavesNoFile_data() {
    QTest::addColumn<QStringList>("simOptions");
    QTest::addColumn<bool>("existing");
    QTest::newRow("no reply to a block, new file") << QStringList{"--silent-to", "R"} << false;
    QTest::newRow("no reply to a block, existing file") << QStringList{"--silent-to", "R"} << true;
    QTest::newRow("line unplugged, existing file") << QStringList{"--hangup-after", "12"} << true;
  }
  void aFailedReadLeavesNoFile() {
    QFETCH(QStringList, simOptions);
    QFETCH(bool, existing);
    CliRig rig(Chip64K, simOptions, ChipPattern(Chip64K.Size));
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const QString target = existing ? rig.WriteFile("chip.hex", "an earlier image") : rig.FilePath("chip.hex");
    // Listed after the earlier image is written and before the read, so the comparison catches
    // both an extra file left behind and an existing one that vanished.
    const QStringList before = QDir(rig.Folder()).entryList(QDir::Files);
    const CliRig::Result result = rig.Run({"read", target});
    QVERIFY2(result.exitCode == 2, qPrintable(result.Describe()));
    QCOMPARE(QDir(rig.Folder()).entryList(QDir::Files), before);
    // The listing holds names only; an existing file that was overwritten or cut short shows up
    // only in its contents.
    if (existing) {
      QFile file(target);
      QVERIFY(file.open(QIODevice::ReadOnly));
      QCOMPARE(file.readAll(), QByteArray("an earlier image"));
    }
  }
};

QTEST_MAIN(CliRoundTripTest)
#include "tst_cli_round_trip.moc"

/*
 * Converts files with the program and compares the result with what the shared readers and writers
 * make of the same input in the test's own process. The global Buffer is used three times in turn:
 * to write the input file, to build the expected file and to read the program's output back. It
 * therefore has to be cleared between these uses. The second test feeds bad input and checks that
 * no output file appears.
 */
#include <QtTest/QtTest>

#include "app/DeviceInfo.h"
#include "buffer/Buffer.h"
#include "files/FileLoad.h"
#include "files/FileWriters.h"
#include "tests/cli/CliFixtures.h"
#include "tests/cli/CliRig.h"
#include "tests/ops/FunctionRig.h"

using namespace modFunc;

namespace {

// Copies the bytes out of Buffer, so the result stays as it is when Buffer is cleared or loaded
// again.
QByteArray Image(int size) { return QByteArray(reinterpret_cast<const char*>(Buffer.data()), size); }

}  // namespace

// convert goes through the window program's readers and writers only: what
// it writes is byte for byte what File > Save writes after File > Load with
// the same options, and it never talks to the unit.
class CliConvertTest : public QObject {
  Q_OBJECT

private slots:
  void writesWhatTheWindowProgramSaves_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QStringList>("options");
    // The length in bytes the expected file is saved with. The first row rounds up to whole
    // records of 16 bytes: an end of 11071H would become 11080H.
    QTest::addColumn<int>("size");
    // Without --size, up to the highest byte the file holds.
    // An Intel HEX file's last record carries 16 bytes like the others.
    QTest::newRow("HEX to S-records, what the file holds") << "image.hex" << "image.s19" << QStringList{}
                                                           << ((BufferSize - 0x100 + 15) & ~15);
    // --size is read as hexadecimal, so 1000 is 4096 bytes. The input holds more than that, and
    // --allow-outside accepts that the rest is left out.
    QTest::newRow("S-records to binary, --size") << "image.s19" << "image.bin"
                                                 << QStringList{"--size", "1000", "--allow-outside"} << 0x1000;
    QTest::newRow("binary to HEX past 64K") << "image.bin" << "image.hex" << QStringList{"--size", "11171"}
                                            << 0x11171;
    // Only the buffer offset moves a binary image, so the end lies 20H past the input's length;
    // the file offset of 100H must not show in it.
    QTest::newRow("binary with offsets to S-records")
        << "image.bin" << "image.mot" << QStringList{"--file-offset", "100", "--buffer-offset", "20"}
        << BufferSize - 0x100 + 0x20;
    QTest::newRow("S-records to an unnamed format")
        << "image.s28" << "image.out" << QStringList{"--out-format", "srec", "--size", "0", "--allow-outside"} << 0;
  }
  void writesWhatTheWindowProgramSaves() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    QFETCH(QStringList, options);
    QFETCH(int, size);
    CliRig rig(Chip64K);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));

    // Short of the buffer's end by more than the buffer offset moves it.
    const int inSize = BufferSize - 0x100;
    const QByteArray pattern = ChipPattern(inSize);
    // This is the test's own Buffer. The program runs as another process and sees the pattern only
    // through the file saved below.
    std::copy_n(pattern.begin(), inSize, Buffer.begin());
    const QString inPath = rig.FilePath(in);
    // The save and load functions return something true on failure, hence the negation.
    QVERIFY(!SaveBufferToFile(inPath, FormatFromName(in), inSize));
    const CliRig::Result result = rig.Run(QStringList{"convert", inPath, rig.FilePath(out)} + options);
    QVERIFY2(result.exitCode == 0, qPrintable(result.Describe()));
    QVERIFY(rig.FramesAfterIdentify().isEmpty());

    // The window program's way: Clear, Load with the options, Save.
    const int64_t fileOffset = options.contains("--file-offset") ? 0x100 : 0;
    const int64_t bufferOffset = options.contains("--buffer-offset") ? 0x20 : 0;
    // The pattern is still in Buffer. Uncleared, it could fill places the load leaves alone, such
    // as the first 20H bytes in the row with offsets.
    ClearBuffer();
    QVERIFY(!LoadFileIntoBuffer(inPath, FormatFromName(in), fileOffset, bufferOffset));
    // The same name: an S-record header carries it.
    QVERIFY(QDir(rig.Folder()).mkdir("expected"));
    const QString expected = rig.FilePath("expected/" + out);
    QVERIFY(!SaveBufferToFile(expected, options.contains("--out-format") ? FileFormat::SRecord : FormatFromName(out),
                              size));
    QCOMPARE(FileBytes(rig.FilePath(out)), FileBytes(expected));
    // And the bytes are the image's, moved by the offsets.
    ClearBuffer();
    QVERIFY(!LoadFileIntoBuffer(rig.FilePath(out), options.contains("--out-format") ? FileFormat::SRecord
                                                                                      : FormatFromName(out),
                                0, 0));
    // With a buffer offset of 20H, address 200H holds the pattern's byte 1E0H. Comparing against
    // the pattern catches an error that reader and writer share, which the file comparison above
    // cannot. The row of size 0 has nothing to compare.
    if (size > 0x200) QCOMPARE(Image(size).mid(0x200, 0x100), pattern.mid(0x200 - bufferOffset, 0x100));
  }

  void aBadFileWritesNothing_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("error");
    QTest::newRow("malformed HEX") << "bad.hex" << QByteArray(":0100000000FF\n:02000000AB\n") << QStringList{}
                                   << "bad.hex: Line 2:";
    // The bytes 05, 00, 00, AB and 00 add up to B0H, so the right checksum is 4FH and not FF.
    QTest::newRow("bad S-record checksum") << "bad.s19" << QByteArray("S1050000AB00FF\n") << QStringList{}
                                           << "bad.s19: Line 1: Checksum Error in S-record file!";
    // An empty name marks the row for which no input file is written.
    QTest::newRow("missing file") << "" << QByteArray() << QStringList{} << "missing.hex";
    // The records themselves are valid; what is refused is that the name says binary while the
    // content says otherwise.
    QTest::newRow("S-records named binary") << "image.bin" << QByteArray("S1040000AB50\nS9030000FC\n")
                                            << QStringList{} << "the content of the file is Motorola S-record";
    // One more than 11171, the largest size the table above has accepted.
    QTest::newRow("size beyond the buffer") << "image.bin" << QByteArray(16, '\0') << QStringList{"--size", "11172"}
                                            << "--size 11172";
  }
  void aBadFileWritesNothing() {
    QFETCH(QString, in);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, options);
    QFETCH(QString, error);
    CliRig rig(Chip64K);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    const QString inPath = in.isEmpty() ? rig.FilePath("missing.hex") : rig.WriteFile(in, content);
    const QString outPath = rig.FilePath("out.hex");
    const CliRig::Result result = rig.Run(QStringList{"convert", inPath, outPath} + options);
    QVERIFY2(result.exitCode == 3, qPrintable(result.Describe()));
    QVERIFY2(result.err.contains(error.toUtf8()), qPrintable(result.Describe()));
    // The output path must stay free: a partly written file could be taken for a good conversion.
    QVERIFY(!QFileInfo::exists(outPath));
    QVERIFY(rig.FramesAfterIdentify().isEmpty());
  }
};

QTEST_GUILESS_MAIN(CliConvertTest)
#include "tst_cli_convert.moc"

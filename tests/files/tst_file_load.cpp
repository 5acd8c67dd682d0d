/*
 * Runs the load, save, format-detection and compare functions against real files and checks the
 * result in the one global Buffer they work on. A data function builds a table, Qt calls the test
 * of the same name once per row, and the row's file name is turned into a path by Prepare, or
 * placed directly in the scratch folder for files that the test itself saves. Buffer and the
 * scratch folder outlive a single row, so tests that look at bytes first set the whole buffer, and
 * Prepare must cope with a file an earlier row left behind. An empty error result means success
 * throughout.
 */
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <sys/stat.h>

#include "buffer/Buffer.h"
#include "buffer/Crc32.h"
#include "files/FileCompare.h"
#include "files/FileLoad.h"
#include "tests/files/FileFixtures.h"
#include "tests/files/SRecordBuilder.h"

using namespace modFunc;

// Table columns and QFETCH carry values in a QVariant, which needs the type known to Qt's
// meta-type system; contentMismatch has a column of this type.
Q_DECLARE_METATYPE(std::optional<modFunc::FileFormat>)

namespace {

// Every address different from its neighbours, so a stray write shows.
void FillWithPattern() {
  // Neighbours differ by 31 modulo 256, and as 31 is odd no value repeats within 256 addresses.
  // Address 0 holds 0x5A, which the "empty binary" row of load_data expects, so the constant and
  // that row must change together.
  for (int a = 0; a < BufferSize; ++a) Buffer[a] = uint8_t(a * 31 + 0x5A);
}

}  // namespace

// A load by file name: what is refused before it is read, the File Address
// that names no byte of the file, and the save that a load reads back.
class FileLoadTest : public QObject {
  Q_OBJECT

  QTemporaryDir scratch;

  // The path a row names: a fixture, a file made in the scratch folder, or a
  // path of the system.
  QString Prepare(const QString& what) {
    // The row's name doubles as the file name in the scratch folder, so one name gives the same
    // path in every test.
    const QString path = scratch.filePath(what);
    if (what == "folder") return QDir(scratch.path()).mkpath(what) ? path : QString();
    // Both load and contentMismatch ask for this pipe, and mkfifo fails on a path that exists, so
    // an existing one is reused. Nobody writes to it: code that opened it for reading in the usual
    // blocking way would hang the test.
    if (what == "fifo") return QFile::exists(path) || mkfifo(QFile::encodeName(path), 0600) == 0 ? path : QString();
    if (what == "over 64 MiB" || what == "64 MiB") {
      // Sparse, so it costs no disk: its size is all that is looked at.
      QFile file(path);
      // The two names differ by one byte, 67108864 against 67108865, to sit on either side of the
      // limit.
      return file.open(QIODevice::WriteOnly) && file.resize(MaxLoadFileSize + (what == "64 MiB" ? 0 : 1)) ? path
                                                                                                          : QString();
    }
    // 8192 bytes occupy file addresses 0 to 0x1FFF, the figures the binary rows are built on.
    if (what == "8 KiB") return WriteFile(path, QByteArray(8192, char(0x11))) ? path : QString();
    if (what == "empty") return WriteFile(path, {}) ? path : QString();
    if (what == "bad S-record") {
      QByteArray broken = SRec(1, 0x20, "\x01\x02");
      broken.back() = broken.back() == '0' ? '1' : '0';
      return WriteFile(path, SFile({SRec(0, 0), SRec(1, 0x10, "\x01"), broken, SRec(9, 0)})) ? path : QString();
    }
    // Nothing is created here. This must come before the fallback to the fixtures, and the path is
    // not empty because an empty one means that preparation failed.
    if (what == "missing") return path;
    if (what.startsWith('/')) return what;
    return Fixtures + "/" + what;
  }

private slots:
  // The error column holds a fragment that the reason must contain, not the whole text. For rows
  // that fail, address and value are unused.
  void load_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<FileFormat>("format");
    QTest::addColumn<qint64>("fileOffset");
    QTest::addColumn<int>("address");  // after a load: holds value
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("error");  // empty: loads
    const FileFormat hex = FileFormat::IntelHex, binary = FileFormat::Binary, srec = FileFormat::SRecord;
    QTest::newRow("folder") << "folder" << binary << qint64(0) << 0 << 0 << "This is a folder, not a file.";
    QTest::newRow("pipe, never opened") << "fifo" << hex << qint64(0) << 0 << 0 << "This is a pipe (FIFO)";
    QTest::newRow("device") << "/dev/null" << binary << qint64(0) << 0 << 0 << "This is a device";
    QTest::newRow("one byte over 64 MiB") << "over 64 MiB" << binary << qint64(0) << 0 << 0
                                          << "The file is 67108865 bytes long.";
    QTest::newRow("missing") << "missing" << hex << qint64(0) << 0 << 0 << "The file cannot be read: No such file";
    QTest::newRow("binary") << "8 KiB" << binary << qint64(0) << 0x1FFF << 0x11 << "";
    // The File Address selects where reading starts but does not move the bytes: with buffer
    // offset 0, the byte at file address 0x1FFF still lands at 0x1FFF, where the pattern had 0x3B.
    QTest::newRow("binary from its last byte") << "8 KiB" << binary << qint64(0x1FFF) << 0x1FFF << 0x11 << "";
    // 0x2000 is the first address past the 8192 bytes, so this row and the one before pin both
    // sides of the boundary.
    QTest::newRow("binary, File Address at its end")
        << "8 KiB" << binary << qint64(0x2000) << 0 << 0
        << "The File Address 2000H lies above every byte of the file (its last byte is at file address 1FFFH)";
    // An empty file loads when the File Address is 0 and changes nothing: address 0 keeps the
    // pattern's 0x5A. With File Address 1, the next row, it is refused.
    QTest::newRow("empty binary") << "empty" << binary << qint64(0) << 0 << 0x5A << "";
    QTest::newRow("empty binary, File Address 1") << "empty" << binary << qint64(1) << 0 << 0
                                                  << "(the file holds no data)";
    QTest::newRow("Intel HEX") << "standard.hex" << hex << qint64(0) << 0x2F << 0x2F << "";
    QTest::newRow("Intel HEX from its last byte") << "standard.hex" << hex << qint64(0x2F) << 0x2F << 0x2F << "";
    QTest::newRow("Intel HEX, File Address above its data")
        << "standard.hex" << hex << qint64(0x30) << 0 << 0
        << "The File Address 30H lies above every byte of the file (its last byte is at file address 2FH)";
    QTest::newRow("Intel HEX without data, File Address 1") << "empty.hex" << hex << qint64(1) << 0 << 0
                                                            << "(the file holds no data)";
    QTest::newRow("Intel HEX fault keeps its line") << "checksum_line3.hex" << hex << qint64(0) << 0 << 0
                                                    << "Line 3: Checksum Error in hex file!";
    QTest::newRow("S-records") << "standard.s19" << srec << qint64(0) << 0x2F << 0x2F << "";
    QTest::newRow("S-records from their last byte") << "standard.s19" << srec << qint64(0x2F) << 0x2F << 0x2F << "";
    QTest::newRow("S-records, File Address above their data")
        << "standard.s19" << srec << qint64(0x30) << 0 << 0
        << "The File Address 30H lies above every byte of the file (its last byte is at file address 2FH)";
    QTest::newRow("S-record fault keeps its line") << "bad S-record" << srec << qint64(0) << 0 << 0
                                                   << "Line 3: Checksum Error in S-record file!";
  }
  void load() {
    QFETCH(QString, file);
    QFETCH(FileFormat, format);
    QFETCH(qint64, fileOffset);
    QFETCH(int, address);
    QFETCH(int, value);
    QFETCH(QString, error);
    const QString path = Prepare(file);
    QVERIFY2(!path.isEmpty(), qPrintable(file));
    FillWithPattern();
    // Taken after the fill, so a refused load can be compared over the whole buffer and not just
    // at one address.
    const auto before = Buffer;
    const auto outcome = LoadFileIntoBuffer(path, format, fileOffset, 0);
    if (error.isEmpty()) {
      // The message argument may be evaluated even when the check passes, so outcome is tested
      // before it is dereferenced.
      QVERIFY2(!outcome, outcome ? qPrintable(outcome->Reason()) : "");
      QCOMPARE(Buffer[address], uint8_t(value));
      return;
    }
    QVERIFY2(outcome, "the file loaded");
    QVERIFY2(outcome->Reason().contains(error), qPrintable(outcome->Reason()));
    // A refused load must leave no partial result. In "bad S-record" a valid record for address
    // 0x10 precedes the broken one, so a load that stored records as it read them would fail here.
    QVERIFY2(Buffer == before, "the buffer changed");
  }

  // The limit is on the size alone: a file of exactly 64 MiB is read, and
  // fails for what it holds, not for its size.
  void sixtyFourMiBIsRead() {
    const auto outcome = LoadFileIntoBuffer(Prepare("64 MiB"), FileFormat::Binary, 0, 0);
    QVERIFY(outcome);
    QVERIFY2(outcome->text.contains("outside the buffer"), qPrintable(outcome->text));
  }

  void saveThenLoadRestoresTheDeviceRange_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("Intel HEX") << "round.hex";
    QTest::newRow("binary") << "round.bin";
    QTest::newRow("S-records") << "round.s19";
  }
  // The format comes from the extension in the row, and the same value is used to save and to
  // load.
  void saveThenLoadRestoresTheDeviceRange() {
    QFETCH(QString, name);
    const FileFormat format = FormatFromName(name);
    const QString path = scratch.filePath(name);
    FillWithPattern();
    const auto saved = Buffer;
    QVERIFY(!SaveBufferToFile(path, format, 4096));
    // Without this the buffer would still hold the pattern, and a load that did nothing would
    // pass.
    ClearBuffer();
    QVERIFY(!LoadFileIntoBuffer(path, format, 0, 0));
    QVERIFY(std::equal(Buffer.begin(), Buffer.begin() + 4096, saved.begin()));
    // The pattern had 0x5A here and clearing made it 0xFF, so this shows that nothing was written
    // past the 4096 bytes saved.
    QCOMPARE(Buffer[4096], uint8_t(0xFF));
  }

  // The content shows its format only through whole, valid records in its
  // first lines; anything the file cannot show is no mismatch, and the load
  // says what is wrong.
  void contentMismatch_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<FileFormat>("chosen");
    QTest::addColumn<std::optional<FileFormat>>("shown");
    const FileFormat hex = FileFormat::IntelHex, binary = FileFormat::Binary, srec = FileFormat::SRecord;
    // The value streamed into a row must have exactly the column's type, hence this typed empty
    // optional and the std::optional(...) around the formats. Empty stands both for content that
    // agrees with the choice and for content that shows no format.
    const std::optional<FileFormat> none;
    QTest::newRow("S-records as Intel HEX") << "standard.s19" << hex << std::optional(srec);
    QTest::newRow("S-records as binary") << "standard.s19" << binary << std::optional(srec);
    QTest::newRow("S-records as S-records") << "standard.s19" << srec << none;
    QTest::newRow("Intel HEX as binary") << "standard.hex" << binary << std::optional(hex);
    QTest::newRow("Intel HEX as S-records") << "standard.hex" << srec << std::optional(hex);
    QTest::newRow("Intel HEX as Intel HEX") << "standard.hex" << hex << none;
    QTest::newRow("records with a fault in line 3") << "checksum_line3.hex" << binary << none;
    QTest::newRow("binary as Intel HEX") << "8 KiB" << hex << none;
    QTest::newRow("empty") << "empty" << srec << none;
    QTest::newRow("pipe, never opened") << "fifo" << binary << none;
    QTest::newRow("missing") << "missing" << binary << none;
  }
  void contentMismatch() {
    QFETCH(QString, file);
    QFETCH(FileFormat, chosen);
    QFETCH(std::optional<FileFormat>, shown);
    const QString path = Prepare(file);
    QVERIFY2(!path.isEmpty(), qPrintable(file));
    QCOMPARE(ContentMismatch(path, chosen), shown);
  }

  // The file is loaded into a copy: whatever it holds, the buffer stays.
  void compareWithBuffer_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("Intel HEX") << "chip.hex";
    QTest::newRow("S-records") << "chip.s19";
    QTest::newRow("binary") << "chip.bin";
  }
  void compareWithBuffer() {
    QFETCH(QString, name);
    const QString path = scratch.filePath(name);
    const FileFormat format = FormatFromName(name);
    constexpr int32_t size = 4096;
    FillWithPattern();
    // The file gets 16 bytes more than the range compared, so it also names address 4096, and a
    // comparison that ran past its size would be noticed.
    QVERIFY(!SaveBufferToFile(path, format, size + 16));
    const uint32_t fileCrc = BufferCrc32(size);

    FileComparison equal = CompareFileWithBuffer(path, format, 0, 0, size);
    QVERIFY2(!equal.Error, equal.Error ? qPrintable(equal.Error->Reason()) : "");
    QCOMPARE(equal.Size, size);
    QCOMPARE(equal.DifferenceCount, 0);
    QVERIFY(equal.FirstDifferences.empty());
    QCOMPARE(equal.BufferCrc32, fileCrc);
    QCOMPARE(equal.FileCrc32, fileCrc);

    // Ten bytes changed in the chip's range, one just above it.
    const int32_t changed[] = {0x000, 0x001, 0x0FF, 0x100, 0x7A5, 0x800, 0xC00, 0xF00, 0xFFE, 0xFFF};
    // Inverting guarantees a different value at each address, whatever the pattern holds there.
    for (const int32_t a : changed) Buffer[a] = uint8_t(~Buffer[a]);
    // The file holds the old value of this byte, so counting it would give 11 differences instead
    // of 10.
    Buffer[size] = uint8_t(~Buffer[size]);
    const auto before = Buffer;
    FileComparison differing = CompareFileWithBuffer(path, format, 0, 0, size);
    QVERIFY2(Buffer == before, "the buffer changed");
    QVERIFY(!differing.Error);
    QCOMPARE(differing.DifferenceCount, 10);
    QCOMPARE(int(differing.FirstDifferences.size()), DifferencesListed);
    // Differences are listed from the lowest address up and cut off at DifferencesListed, while
    // DifferenceCount keeps the full number. The changed array must therefore stay in ascending
    // order.
    for (int i = 0; i < DifferencesListed; ++i) {
      const ByteDifference& d = differing.FirstDifferences[i];
      QCOMPARE(d.Address, changed[i]);
      QCOMPARE(d.BufferValue, Buffer[changed[i]]);
      // Inverting the changed byte again gives the value that was saved. The cast is needed
      // because ~ works on int: for 0x5A it gives a negative number, and only its low byte 0xA5 is
      // wanted.
      QCOMPARE(d.FileValue, uint8_t(~Buffer[changed[i]]));
    }
    QCOMPARE(differing.BufferCrc32, BufferCrc32(size));
    QCOMPARE(differing.FileCrc32, fileCrc);
    QVERIFY(differing.BufferCrc32 != fileCrc);
  }

  // Bytes the file does not name keep the buffer's value, as a load keeps
  // them; the offsets move the file as a load moves it.
  void compareOnlyWhatTheFileNames() {
    ClearBuffer();
    // Reading starts at file address 0x10 and the buffer offset is 0x100, so that byte goes to
    // 0x110. The fixture's last byte is at 0x2F, which leaves 0x20 bytes, none of them 0xFF, to
    // differ from the cleared buffer.
    const FileComparison c = CompareFileWithBuffer(Fixtures + "/standard.hex", FileFormat::IntelHex, 0x10, 0x100, 2048);
    QVERIFY(!c.Error);
    QCOMPARE(c.DifferenceCount, 0x20);
    QCOMPARE(c.FirstDifferences.front().Address, 0x110);
    QCOMPARE(c.FirstDifferences.front().BufferValue, uint8_t(0xFF));
    QCOMPARE(c.FirstDifferences.front().FileValue, uint8_t(0x10));
    QCOMPARE(c.BufferCrc32, uint32_t(0x3F55D17F));  // 2048 bytes FF, as zlib gives it
    QVERIFY(std::all_of(Buffer.begin(), Buffer.end(), [](uint8_t b) { return b == 0xFF; }));
  }

  // When the file fails to load, the comparison passes on the error with its line number and
  // reports no differences, so a caller has to look at Error before trusting a count of 0.
  void compareWithAFileThatDoesNotLoad() {
    FillWithPattern();
    const auto before = Buffer;
    const FileComparison c = CompareFileWithBuffer(Fixtures + "/checksum_line3.hex", FileFormat::IntelHex, 0, 0, 2048);
    QVERIFY(c.Error);
    QCOMPARE(c.Error->line, 3);
    QCOMPARE(c.DifferenceCount, 0);
    QVERIFY2(Buffer == before, "the buffer changed");
  }

  void saveThatFailsSaysWhy() {
    // No test creates a "missing" folder in scratch, and the save is expected to fail rather than
    // create it.
    const QString path = scratch.filePath("missing/chip.bin");
    const auto error = SaveBufferToFile(path, FileFormat::Binary, 16);
    QVERIFY(error);
    QVERIFY2(error->Message().startsWith(path + ":\nThe file cannot be written: "), qPrintable(error->Message()));
    QVERIFY(!QFile::exists(path));
  }
};

// Supplies a main without a GUI application, so the tests need no display. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(FileLoadTest)
#include "tst_file_load.moc"

#include <QTemporaryDir>
#include <QtTest/QtTest>

#include <sys/stat.h>

#include "buffer/Buffer.h"
#include "files/FileLoad.h"

using namespace modFunc;

namespace {

const QString Fixtures = QStringLiteral(QUORVEN_FILE_FIXTURES);

bool WriteFile(const QString& path, const QByteArray& content) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Every address different from its neighbours, so a stray write shows.
void FillWithPattern() {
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
    const QString path = scratch.filePath(what);
    if (what == "folder") return QDir(scratch.path()).mkpath(what) ? path : QString();
    if (what == "fifo") return QFile::exists(path) || mkfifo(QFile::encodeName(path), 0600) == 0 ? path : QString();
    if (what == "over 64 MiB" || what == "64 MiB") {
      // Sparse, so it costs no disk: its size is all that is looked at.
      QFile file(path);
      return file.open(QIODevice::WriteOnly) && file.resize(MaxLoadFileSize + (what == "64 MiB" ? 0 : 1)) ? path
                                                                                                          : QString();
    }
    if (what == "8 KiB") return WriteFile(path, QByteArray(8192, char(0x11))) ? path : QString();
    if (what == "empty") return WriteFile(path, {}) ? path : QString();
    if (what == "missing") return path;
    if (what.startsWith('/')) return what;
    return Fixtures + "/" + what;
  }

private slots:
  void load_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<qint64>("fileOffset");
    QTest::addColumn<int>("address");  // after a load: holds value
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("error");  // empty: loads
    QTest::newRow("folder") << "folder" << false << qint64(0) << 0 << 0 << "This is a folder, not a file.";
    QTest::newRow("pipe, never opened") << "fifo" << true << qint64(0) << 0 << 0 << "This is a pipe (FIFO)";
    QTest::newRow("device") << "/dev/null" << false << qint64(0) << 0 << 0 << "This is a device";
    QTest::newRow("one byte over 64 MiB") << "over 64 MiB" << false << qint64(0) << 0 << 0
                                          << "The file is 67108865 bytes long.";
    QTest::newRow("missing") << "missing" << true << qint64(0) << 0 << 0 << "The file cannot be read: No such file";
    QTest::newRow("binary") << "8 KiB" << false << qint64(0) << 0x1FFF << 0x11 << "";
    QTest::newRow("binary from its last byte") << "8 KiB" << false << qint64(0x1FFF) << 0x1FFF << 0x11 << "";
    QTest::newRow("binary, File Address at its end")
        << "8 KiB" << false << qint64(0x2000) << 0 << 0
        << "The File Address 2000H lies above every byte of the file (its last byte is at file address 1FFFH)";
    QTest::newRow("empty binary") << "empty" << false << qint64(0) << 0 << 0x5A << "";
    QTest::newRow("empty binary, File Address 1") << "empty" << false << qint64(1) << 0 << 0
                                                  << "(the file holds no data)";
    QTest::newRow("Intel HEX") << "standard.hex" << true << qint64(0) << 0x2F << 0x2F << "";
    QTest::newRow("Intel HEX from its last byte") << "standard.hex" << true << qint64(0x2F) << 0x2F << 0x2F << "";
    QTest::newRow("Intel HEX, File Address above its data")
        << "standard.hex" << true << qint64(0x30) << 0 << 0
        << "The File Address 30H lies above every byte of the file (its last byte is at file address 2FH)";
    QTest::newRow("Intel HEX without data, File Address 1") << "empty.hex" << true << qint64(1) << 0 << 0
                                                            << "(the file holds no data)";
    QTest::newRow("Intel HEX fault keeps its line") << "checksum_line3.hex" << true << qint64(0) << 0 << 0
                                                    << "Line 3: Checksum Error in hex file!";
  }
  void load() {
    QFETCH(QString, file);
    QFETCH(bool, hex);
    QFETCH(qint64, fileOffset);
    QFETCH(int, address);
    QFETCH(int, value);
    QFETCH(QString, error);
    const QString path = Prepare(file);
    QVERIFY2(!path.isEmpty(), qPrintable(file));
    FillWithPattern();
    const auto before = Buffer;
    const auto outcome = LoadFileIntoBuffer(path, hex ? FileFormat::IntelHex : FileFormat::Binary, fileOffset, 0);
    if (error.isEmpty()) {
      QVERIFY2(!outcome, outcome ? qPrintable(outcome->Message()) : "");
      QCOMPARE(Buffer[address], uint8_t(value));
      return;
    }
    QVERIFY2(outcome, "the file loaded");
    QVERIFY2(outcome->Message().contains(error), qPrintable(outcome->Message()));
    QVERIFY2(Buffer == before, "the buffer changed");
  }

  // The limit is on the size alone: a file of exactly 64 MiB is read, and
  // fails for what it holds, not for its size.
  void sixtyFourMiBIsRead() {
    const auto outcome = LoadFileIntoBuffer(Prepare("64 MiB"), FileFormat::Binary, 0, 0);
    QVERIFY(outcome);
    QVERIFY2(outcome->reason.contains("outside the buffer"), qPrintable(outcome->reason));
  }

  void saveThenLoadRestoresTheDeviceRange_data() {
    QTest::addColumn<bool>("hex");
    QTest::newRow("Intel HEX") << true;
    QTest::newRow("binary") << false;
  }
  void saveThenLoadRestoresTheDeviceRange() {
    QFETCH(bool, hex);
    const FileFormat format = hex ? FileFormat::IntelHex : FileFormat::Binary;
    const QString path = scratch.filePath(hex ? "round.hex" : "round.bin");
    FillWithPattern();
    const auto saved = Buffer;
    QVERIFY(!SaveBufferToFile(path, format, 4096));
    ClearBuffer();
    QVERIFY(!LoadFileIntoBuffer(path, format, 0, 0));
    QVERIFY(std::equal(Buffer.begin(), Buffer.begin() + 4096, saved.begin()));
    QCOMPARE(Buffer[4096], uint8_t(0xFF));
  }

  void saveThatFailsSaysWhy() {
    const QString path = scratch.filePath("missing/chip.bin");
    const auto error = SaveBufferToFile(path, FileFormat::Binary, 16);
    QVERIFY(error);
    QVERIFY2(error->startsWith(path + ":\nThe file cannot be written: "), qPrintable(*error));
    QVERIFY(!QFile::exists(path));
  }
};

QTEST_GUILESS_MAIN(FileLoadTest)
#include "tst_file_load.moc"

#include <QtTest/QtTest>

#include "buffer/Buffer.h"
#include "buffer/HexText.h"
#include "files/BinReader.h"
#include "files/HexReader.h"

using namespace modFunc;

namespace {

using Image = std::array<uint8_t, BufferSize>;

struct Span {
  int address;
  QByteArray bytes;
};
using Spans = QList<Span>;

// start, start + 1, ...: what the fixtures' records hold.
QByteArray Run(int start, int count) {
  QByteArray bytes(count, 0);
  for (int i = 0; i < count; ++i) bytes[i] = char(start + i);
  return bytes;
}

// Bytes that differ from their neighbours across pages, for binary files.
QByteArray Pattern(int count) {
  QByteArray bytes(count, 0);
  for (int i = 0; i < count; ++i) bytes[i] = char((i ^ (i >> 8)) * 7 + 1);
  return bytes;
}

// A buffer in which every address holds something a load has to overwrite.
Image Background() {
  Image image;
  for (int a = 0; a < BufferSize; ++a) image[a] = uint8_t(a * 31 + 0x5A);
  return image;
}

Image BackgroundWith(const Spans& spans) {
  Image image = Background();
  for (const Span& s : spans)
    for (int i = 0; i < s.bytes.size(); ++i) image[s.address + i] = uint8_t(s.bytes[i]);
  return image;
}

QString FirstDifference(const Image& expected) {
  for (int a = 0; a < BufferSize; ++a)
    if (Buffer[a] != expected[a])
      return QString("address %1H holds %2, expected %3").arg(Hex4(a), Hex2(Buffer[a]), Hex2(expected[a]));
  return {};
}

QByteArray Fixture(const QString& name) {
  QFile file(QStringLiteral(QUORVEN_FILE_FIXTURES "/") + name);
  if (!file.open(QIODevice::ReadOnly)) qFatal("fixture %s is missing", qPrintable(name));
  return file.readAll();
}

void CheckOutcome(const std::optional<LoadError>& error, const Spans& loaded, int errorLine,
                  const QString& errorText) {
  if (errorText.isEmpty()) {
    QVERIFY2(!error, error ? qPrintable(error->Message()) : "");
    QCOMPARE(FirstDifference(BackgroundWith(loaded)), QString());
    return;
  }
  QVERIFY2(error, "the file loaded");
  QCOMPARE(error->line, errorLine);
  QVERIFY2(error->reason.contains(errorText), qPrintable(error->reason));
  QCOMPARE(FirstDifference(Background()), QString());
}

}  // namespace

Q_DECLARE_METATYPE(Spans)

// Both readers from file bytes into the buffer: what lands where, and that a
// fault anywhere leaves every byte of the buffer as it was.
class FileReadersTest : public QObject {
  Q_OBJECT

private slots:
  void hexFile_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<qint64>("fileOffset");
    QTest::addColumn<qint64>("bufferOffset");
    QTest::addColumn<Spans>("loaded");
    QTest::addColumn<int>("errorLine");
    QTest::addColumn<QString>("errorText");  // empty: loads

    const Spans standard{{0x0000, Run(0x00, 48)}};
    const struct {
      const char* name;
      const char* fixture;
      qint64 fileOffset;
      qint64 bufferOffset;
      Spans loaded;
      int errorLine;
      const char* errorText;
    } rows[] = {
        {"standard", "standard.hex", 0, 0, standard, 0, ""},
        {"LF line ends", "lf.hex", 0, 0, standard, 0, ""},
        {"CR line ends", "cr.hex", 0, 0, standard, 0, ""},
        {"blanks around records, blank lines", "blanks.hex", 0, 0, standard, 0, ""},
        {"lower case", "lowercase.hex", 0, 0, {{0x00A0, Run(0xA0, 16)}}, 0, ""},
        {"no end record", "no_end.hex", 0, 0, standard, 0, ""},
        {"lines after the end record", "after_end.hex", 0, 0, standard, 0, ""},
        {"byte count 0", "count0.hex", 0, 0, standard, 0, ""},
        {"empty file", "empty.hex", 0, 0, {}, 0, ""},
        {"later record wins", "override.hex", 0, 0, {{0x0000, Run(0x00, 8) + QByteArray(8, char(0xEE))}}, 0, ""},
        {"64-byte record", "record64.hex", 0, 0, {{0x0200, Run(0x00, 64)}}, 0, ""},
        {"255-byte record", "record255.hex", 0, 0, {{0x0300, Run(0x01, 255)}}, 0, ""},
        {"linear address 0000 first", "linear_zero.hex", 0, 0, standard, 0, ""},
        {"linear address 0001", "linear_page1.hex", 0, 0, {{0x10000, Run(0x40, 16)}}, 0, ""},
        {"segment address wraps within its segment", "segment_wrap.hex", 0, 0,
         {{0x10FF8, Run(0x00, 8)}, {0x1000, Run(0x08, 8)}}, 0, ""},
        {"start address records", "start_records.hex", 0, 0, standard, 0, ""},
        {"file address 0100 skips what lies below", "offsets.hex", 0x100, 0, {{0x0100, Run(0x00, 16)}}, 0, ""},
        {"file address inside a record", "offsets.hex", 0xF8, 0, {{0x00F8, Run(0xF8, 8)}, {0x0100, Run(0x00, 16)}},
         0, ""},
        {"file address above every record", "standard.hex", 0x10000, 0, {}, 0, ""},
        {"buffer address 8000", "standard.hex", 0, 0x8000, {{0x8000, Run(0x00, 48)}}, 0, ""},
        {"last byte on the buffer's last address", "standard.hex", 0, 0x11141, {{0x11141, Run(0x00, 48)}}, 0, ""},
        {"checksum on line 3", "checksum_line3.hex", 0, 0, {}, 3, "Checksum Error in hex file!"},
        {"checksum on line 3, CR line ends", "checksum_line3_cr.hex", 0, 0, {}, 3, "Checksum Error in hex file!"},
        {"no colon", "no_colon.hex", 0, 0, {}, 2, "does not start with \":\""},
        {"too short for its fields", "too_short.hex", 0, 0, {}, 2, "too short"},
        {"byte count against length", "count_mismatch.hex", 0, 0, {}, 2, "byte count 10H"},
        {"not hexadecimal", "not_hex.hex", 0, 0, {}, 2, "character 13 is not a hexadecimal digit"},
        {"unknown record type", "unknown_type.hex", 0, 0, {}, 2, "record type 06H"},
        {"extended address of 3 bytes", "bad_extended.hex", 0, 0, {}, 2, "holds 2 data bytes, this one 3"},
        {"linear address beyond the buffer", "out_of_buffer.hex", 0, 0, {}, 3, "buffer address 20000H"},
        {"buffer address one past the end", "standard.hex", 0, 0x11142, {}, 3,
         "file address 2FH would land at buffer address 11171H"},
    };
    for (const auto& r : rows)
      QTest::newRow(r.name) << r.fixture << r.fileOffset << r.bufferOffset << r.loaded << r.errorLine << r.errorText;
  }
  void hexFile() {
    QFETCH(QString, fixture);
    QFETCH(qint64, fileOffset);
    QFETCH(qint64, bufferOffset);
    QFETCH(Spans, loaded);
    QFETCH(int, errorLine);
    QFETCH(QString, errorText);
    Buffer = Background();
    CheckOutcome(ReadHexFile(Fixture(fixture), fileOffset, bufferOffset), loaded, errorLine, errorText);
  }

  void binFile_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qint64>("fileOffset");
    QTest::addColumn<qint64>("bufferOffset");
    QTest::addColumn<Spans>("loaded");
    QTest::addColumn<QString>("errorText");  // empty: loads

    const QByteArray chip = Pattern(8192);
    QTest::newRow("8192 bytes at 0") << chip << qint64(0) << qint64(0) << Spans{{0, chip}} << "";
    QTest::newRow("file address 100") << chip << qint64(0x100) << qint64(0) << Spans{{0x100, chip.mid(0x100)}} << "";
    QTest::newRow("buffer address 8000") << Pattern(0x8000) << qint64(0) << qint64(0x8000)
                                         << Spans{{0x8000, Pattern(0x8000)}} << "";
    QTest::newRow("empty file") << QByteArray() << qint64(0) << qint64(0) << Spans{} << "";
    QTest::newRow("file address at the end") << chip << qint64(8192) << qint64(0) << Spans{} << "";
    QTest::newRow("fills the whole buffer") << Pattern(BufferSize) << qint64(0) << qint64(0)
                                            << Spans{{0, Pattern(BufferSize)}} << "";
    QTest::newRow("one byte too long") << Pattern(BufferSize + 1) << qint64(0) << qint64(0) << Spans{}
                                       << "file address 11171H would land at buffer address 11171H";
    QTest::newRow("does not fit at its offset") << chip << qint64(0) << qint64(0x10000) << Spans{}
                                                << "file address 1171H would land at buffer address 11171H";
  }
  void binFile() {
    QFETCH(QByteArray, file);
    QFETCH(qint64, fileOffset);
    QFETCH(qint64, bufferOffset);
    QFETCH(Spans, loaded);
    QFETCH(QString, errorText);
    Buffer = Background();
    CheckOutcome(ReadBinFile(file, fileOffset, bufferOffset), loaded, 0, errorText);
  }
};

QTEST_GUILESS_MAIN(FileReadersTest)
#include "tst_file_readers.moc"

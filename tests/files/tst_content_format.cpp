/*
 * Checks how FormatFromContent classifies a file by its bytes alone: Intel HEX, S-record or
 * Binary. The rows mix fixture files, the output of the program's own writers, records built by
 * SRec and SFile, and binary images that begin like records. A single test function compares the
 * format found with the one in the row. The writer rows read the shared Buffer, so it has to be
 * filled before the table is built.
 */
#include <QtTest/QtTest>

#include "buffer/Buffer.h"
#include "files/FileWriters.h"
#include "files/FormatSniff.h"
#include "tests/files/FileFixtures.h"
#include "tests/files/SRecordBuilder.h"

using namespace modFunc;

namespace {

// Bytes no text editor would write, the way a chip image looks.
QByteArray Image(int count) {
  QByteArray bytes(count, 0);
  // The sum is cut to its low eight bits, giving 00, 97, 2E, C5 for the first four bytes, and the
  // same image comes out on each run.
  for (int i = 0; i < count; ++i) bytes[i] = char(i * 151 + (i >> 3));
  return bytes;
}

// Sixteen data bytes, 00 to 0F: the count 10H and the data sum 78H make 88H, and 100H - 88H gives
// the checksum 78H.
const QByteArray HexRecordLine = ":10000000000102030405060708090A0B0C0D0E0F78";

}  // namespace

// What a file's content plainly is: records only when the first lines really
// are records, so that a binary file is never mistaken for one.
class ContentFormatTest : public QObject {
  Q_OBJECT

private slots:
  void formatFromContent_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<FileFormat>("format");
    const QByteArray s1 = SRec(1, 0x0000, "0123456789ABCDEF");
    const QByteArray s2 = SRec(1, 0x0010, "0123456789ABCDEF");
    // HexFileText and SRecordFileText below take their bytes from Buffer, so it gets known content
    // first.
    ClearBuffer();
    const struct {
      const char* name;
      QByteArray file;
      FileFormat format;
    } rows[] = {
        {"Intel HEX", Fixture("standard.hex"), FileFormat::IntelHex},
        {"Intel HEX, blanks and blank lines", Fixture("blanks.hex"), FileFormat::IntelHex},
        {"Intel HEX, lower case", Fixture("lowercase.hex"), FileFormat::IntelHex},
        {"Intel HEX, CR line ends", Fixture("cr.hex"), FileFormat::IntelHex},
        {"Intel HEX, the end record alone", ":00000001FF\r\n", FileFormat::IntelHex},
        {"Intel HEX as the program writes it", HexFileText(0x100), FileFormat::IntelHex},
        {"Intel HEX, a fault only on line 5", Fixture("standard.hex").replace(":00000001FF", ":10003000303132333435363738393A3B3C3D3E3F48\r\nzz"),
         FileFormat::IntelHex},
        {"S-records as the program writes them", SRecordFileText(0x100, "chip.s19"), FileFormat::SRecord},
        {"S28, LF", SFile({SRec(2, 0x10000, "abc"), SRec(8, 0)}, "\n"), FileFormat::SRecord},
        {"S37, lower case", SFile({SRec(3, 0x1000, "abc").toLower(), SRec(7, 0).toLower()}), FileFormat::SRecord},
        {"S-records, binary after the end record", SFile({s1, SRec(9, 0)}) + Image(300), FileFormat::SRecord},
        {"binary", Image(8192), FileFormat::Binary},
        {"empty", QByteArray(), FileFormat::Binary},
        {"blank lines only", " \r\n\t\n\r\n", FileFormat::Binary},
        {"text", "Chip notes\r\nS1 is the first socket\r\n", FileFormat::Binary},
        {"binary starting with \":\"", ":" + Image(4096), FileFormat::Binary},
        {"binary starting with \"S\"", "S" + Image(4096), FileFormat::Binary},
        {"binary starting with \"S1\" and hex digits", "S1130000FFFF\r\n" + Image(64), FileFormat::Binary},
        {"one HEX record, then binary", HexRecordLine + "\r\n" + Image(4096), FileFormat::Binary},
        {"one S-record, then binary", s1 + "\n" + Image(4096), FileFormat::Binary},
        {"Intel HEX with a bad checksum on line 2", HexRecordLine + "\r\n:10001000101112131415161718191A1B1C1D1E1F00\r\n",
         FileFormat::Binary},
        {"S-records with a bad byte count on line 2", SFile({s1, "S114" + s2.mid(4)}), FileFormat::Binary},
        {"HEX then S-records", SFile({HexRecordLine, s1}), FileFormat::Binary},
    };
    for (const auto& r : rows) QTest::newRow(r.name) << r.file << r.format;
  }
  void formatFromContent() {
    QFETCH(QByteArray, file);
    QFETCH(FileFormat, format);
    QCOMPARE(FormatFromContent(file), format);
  }
};

QTEST_GUILESS_MAIN(ContentFormatTest)
#include "tst_content_format.moc"

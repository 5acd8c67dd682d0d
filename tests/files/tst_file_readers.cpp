/*
 * Loads Intel HEX, S-record and binary input into the shared Buffer and compares every address
 * with an expected image. Qt Test runs each slot ending in _data before the test of the same name,
 * then runs the test once per row. A row gives the input, two offsets and either the spans that
 * should land or the error that should come back. The test fills Buffer with a known background,
 * calls the reader and hands its result to CheckOutcome. HEX input comes from fixtures, while
 * S-record and binary input is built in the rows.
 */
#include <QtTest/QtTest>

#include "buffer/Buffer.h"
#include "buffer/HexText.h"
#include "files/BinReader.h"
#include "files/HexReader.h"
#include "files/SRecordReader.h"
#include "tests/files/FileFixtures.h"
#include "tests/files/SRecordBuilder.h"

using namespace modFunc;

namespace {

using BufferImage = std::array<uint8_t, BufferSize>;

// A stretch of bytes expected at consecutive buffer addresses. A row lists only these;
// BackgroundWith supplies what the rest of the buffer must hold.
struct Span {
  // The address in the buffer, after the buffer offset has been added, not the one written in the
  // file. The S37 row with file address FFFF0000H lists 0000H here.
  int address;
  QByteArray bytes;
};
using Spans = QList<Span>;

// start, start + 1, ...: what the fixtures' records hold.
QByteArray Run(int start, int count) {
  // The cast keeps the low eight bits, so a run may go up to FFH: Run(0xF0, 16) ends there
  // exactly.
  QByteArray bytes(count, 0);
  for (int i = 0; i < count; ++i) bytes[i] = char(start + i);
  return bytes;
}

// Bytes that differ from their neighbours across pages, for binary files.
QByteArray Pattern(int count) {
  QByteArray bytes(count, 0);
  // Mixing the page number into the index keeps pages from repeating each other: index 0 gives
  // 01H, index 100H gives 08H. Without the shift both would give 01H, and data landing a page off
  // could pass unnoticed.
  for (int i = 0; i < count; ++i) bytes[i] = char((i ^ (i >> 8)) * 7 + 1);
  return bytes;
}

// A buffer in which every address holds something a load has to overwrite.
BufferImage Background() {
  BufferImage image;
  // The odd factor gives the 256 addresses of a page 256 different values, so bytes moved within a
  // page show up too. Address 0 holds 5AH and address 1 holds 79H.
  for (int a = 0; a < BufferSize; ++a) image[a] = uint8_t(a * 31 + 0x5A);
  return image;
}

// Builds the complete image a successful load must leave. Spans are applied in order, so a later
// one wins where two overlap. The addresses are not checked here: every span in a row has to end
// at or before BufferSize - 1.
BufferImage BackgroundWith(const Spans& spans) {
  BufferImage image = Background();
  for (const Span& s : spans)
    for (int i = 0; i < s.bytes.size(); ++i) image[s.address + i] = uint8_t(s.bytes[i]);
  return image;
}

// Returns a null string when the images agree, which callers compare with QString(). Otherwise it
// describes the lowest differing address, so a failing test names one byte instead of just
// reporting that two large arrays differ.
QString FirstDifference(const BufferImage& expected) {
  for (int a = 0; a < BufferSize; ++a)
    if (Buffer[a] != expected[a])
      return QString("address %1H holds %2, expected %3").arg(Hex4(a), Hex2(Buffer[a]), Hex2(expected[a]));
  return {};
}

// Relies on Buffer having held Background() when the load began. An empty errorText selects the
// success branch, where errorLine is not looked at; otherwise loaded is not looked at. The QVERIFY
// and QCOMPARE macros return from this helper alone, so a statement added after a call to it would
// still run when a check here has failed.
void CheckOutcome(const MaybeProblem& error, const Spans& loaded, int errorLine,
        const QString& errorText) {
  if (errorText.isEmpty()) {
    // The condition guards Reason(), since the message can be evaluated even when the check passes
    // and there is then no problem to ask.
    QVERIFY2(!error, error ? qPrintable(error->Reason()) : "");
    QCOMPARE(FirstDifference(BackgroundWith(loaded)), QString());
    return;
  }
  // Has to come before the lines below, which read through error: on failure the macro returns
  // from here.
  QVERIFY2(error, "the file loaded");
  QCOMPARE(error->line, errorLine);
  // Only part of the text has to match, so a row may quote just the piece that identifies the
  // fault.
  QVERIFY2(error->text.contains(errorText), qPrintable(error->text));
  QCOMPARE(FirstDifference(Background()), QString());
}

// The list is taken by value, so the caller's stays intact and one base file can serve many rows.
// The index has to exist. The new item may contain a line end itself, which makes two lines of
// one.
QList<QByteArray> Replaced(QList<QByteArray> lines, int index, const QByteArray& line) {
  lines[index] = line;
  return lines;
}

// The line with its last two digits, the checksum, one higher.
QByteArray WrongChecksum(const QByteArray& line) {
  // Expects a record without its line end, as the last two characters are read as the checksum. 74
  // becomes 75; the mask turns FF into 00, and the padding keeps the result two digits wide so the
  // record's length stays right.
  const int checksum = line.right(2).toInt(nullptr, 16);
  return line.chopped(2) + QByteArray::number((checksum + 1) & 0xFF, 16).rightJustified(2, '0').toUpper();
}

}  // namespace

// Lets Spans travel through QTest::addColumn and QFETCH. The macro specialises a Qt template, so
// it has to stand at global scope, outside the unnamed namespace, and before the first use in the
// class.
Q_DECLARE_METATYPE(Spans)

// The three readers from file bytes into the buffer: what lands where, and that a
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

    // Bytes 00H to 2FH at addresses 0000H to 002FH. With buffer offset 11141H the last one lands
    // on 11170H, the last address; with 11142H it lands on 11171H and the load has to fail.
    const Spans standard{{0x0000, Run(0x00, 48)}};
    // Typed fields let the rows use plain zeros, which become qint64 here. The segment row shows
    // the wrap: base 1000H plus offset FFF8H fills 10FF8H to 10FFFH, then the offset returns to 0
    // and the remaining eight bytes go to 1000H.
    const struct {
      const char* name;
      const char* fixture;
      // A lower bound on file addresses, not something subtracted from them. With 0F8H, a record
      // at 00F0H loses its first eight bytes and the rest still lands at 00F8H. A bound above all
      // the data loads nothing and is no error.
      qint64 fileOffset;
      // Added to each file address to give the buffer address: file address 0 with 8000H lands at
      // 8000H.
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
    // Qt Test requires each value to have exactly its column's type. Character literals are the
    // exception, as they are stored as QString, which is what the fixture and errorText columns
    // declare.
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
    // Buffer is shared by all rows, so without this the previous row's bytes would still be there
    // and spoil the comparison.
    Buffer = Background();
    CheckOutcome(ReadHexFile(Fixture(fixture), fileOffset, bufferOffset), loaded, errorLine, errorText);
  }

  void srecordFile_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qint64>("fileOffset");
    QTest::addColumn<qint64>("bufferOffset");
    QTest::addColumn<Spans>("loaded");
    QTest::addColumn<int>("errorLine");
    QTest::addColumn<QString>("errorText");  // empty: loads

    const QList<QByteArray> s19{SRec(0, 0, "test.s19"),        SRec(1, 0x0000, Run(0x00, 16)),
                                SRec(1, 0x0010, Run(0x10, 16)), SRec(1, 0x0020, Run(0x20, 16)),
                                SRec(5, 3),                     SRec(9, 0)};
    const Spans standard{{0x0000, Run(0x00, 48)}};
    QList<QByteArray> lower;
    for (const QByteArray& line : s19) lower << line.toLower();
    // Item 0 is followed by an empty line and item 1 by one of blanks only, and the text ends in a
    // 1AH byte with no line end. None of these may count as a record or raise an error.
    const QByteArray blanks = "  " + s19[0] + "  \r\n\r\n\t" + s19[1] + "\t\r\n   \r\n" + s19[2] + " \r\n" + s19[3] +
                              "\r\n" + s19[4] + "\r\n" + s19[5] + "\r\n\x1A";
    // Two records that meet at 0100H, so a file offset can fall on their border or, with 0F8H,
    // inside the first.
    const QList<QByteArray> offsets{SRec(1, 0x00F0, Run(0xF0, 16)), SRec(1, 0x0100, Run(0x00, 16)), SRec(9, 0)};

    // Some expected texts follow from record arithmetic. Byte count 14H is 20 bytes or 40 digits,
    // and with the type and the count itself that makes 44 characters, while the record built for
    // 13H has 42. Count records are compared with the data records seen so far, so S5 may appear
    // several times; a data record without data counts too, which is why that row expects 4.
    const struct {
      const char* name;
      QByteArray file;
      qint64 fileOffset;
      // Signed and 64 bits wide because S3 addresses use all 32 bits: FFFF0000H is brought down to
      // 0 by an equally large negative offset. With -1, file address 0 would land at -1 and is
      // refused.
      qint64 bufferOffset;
      Spans loaded;
      int errorLine;
      const char* errorText;
    } rows[] = {
        {"S19", SFile(s19), 0, 0, standard, 0, ""},
        {"S28", SFile({SRec(0, 0, "t.s28"), SRec(2, 0x10000, Run(0x40, 16)), SRec(2, 0x10010, Run(0x50, 16)), SRec(5, 2),
                       SRec(8, 0)}),
         0, 0, {{0x10000, Run(0x40, 32)}}, 0, ""},
        {"S37", SFile({SRec(3, 0x00001000, Run(0x00, 32)), SRec(7, 0x1000)}), 0, 0, {{0x1000, Run(0x00, 32)}}, 0, ""},
        {"S37 at a 32-bit address, brought down by the buffer address",
         SFile({SRec(3, 0xFFFF0000, Run(0x00, 16)), SRec(7, 0)}), 0, -0xFFFF0000LL, {{0x0000, Run(0x00, 16)}}, 0, ""},
        {"LF line ends", SFile(s19, "\n"), 0, 0, standard, 0, ""},
        {"CR line ends", SFile(s19, "\r"), 0, 0, standard, 0, ""},
        {"blanks around records, blank lines, 1AH after the end", blanks, 0, 0, standard, 0, ""},
        {"lower case", SFile(lower), 0, 0, standard, 0, ""},
        {"no end record", SFile(s19.mid(0, 5)), 0, 0, standard, 0, ""},
        {"no header and no count", SFile({s19[1], s19[2], s19[3], s19[5]}), 0, 0, standard, 0, ""},
        {"lines after the end record", SFile(s19 + QList<QByteArray>{"not a record", SRec(1, 0x100, Run(0x77, 16))}),
         0, 0, standard, 0, ""},
        {"a count after every data record",
         SFile({s19[1], SRec(5, 1), s19[2], SRec(5, 2), s19[3], SRec(5, 3), s19[5]}), 0, 0, standard, 0, ""},
        {"S6 count", SFile({SRec(2, 0x0000, Run(0x00, 24)), SRec(2, 0x0018, Run(0x18, 24)), SRec(6, 2), SRec(8, 0)}),
         0, 0, standard, 0, ""},
        {"a data record without data", SFile(Replaced(s19, 4, SRec(1, 0x50) + "\r\n" + SRec(5, 4))), 0, 0, standard,
         0, ""},
        {"252-byte S1 and 250-byte S3 records", SFile({SRec(1, 0x200, Run(0x01, 252)), SRec(3, 0x300, Run(0x02, 250))}),
         0, 0, {{0x200, Run(0x01, 252)}, {0x300, Run(0x02, 250)}}, 0, ""},
        {"later record wins", SFile({SRec(1, 0, Run(0x00, 16)), SRec(1, 8, QByteArray(8, char(0xEE)))}), 0, 0,
         {{0x0000, Run(0x00, 8) + QByteArray(8, char(0xEE))}}, 0, ""},
        {"an S1 record runs on past FFFFH", SFile({SRec(1, 0xFFF8, Run(0x00, 16))}), 0, 0, {{0xFFF8, Run(0x00, 16)}},
         0, ""},
        {"empty file", QByteArray(), 0, 0, {}, 0, ""},
        {"header and end only", SFile({s19[0], SRec(5, 0), s19[5]}), 0, 0, {}, 0, ""},
        {"file address 0100 skips what lies below", SFile(offsets), 0x100, 0, {{0x0100, Run(0x00, 16)}}, 0, ""},
        {"file address inside a record", SFile(offsets), 0xF8, 0, {{0x00F8, Run(0xF8, 8)}, {0x0100, Run(0x00, 16)}}, 0,
         ""},
        {"buffer address 8000", SFile(s19), 0, 0x8000, {{0x8000, Run(0x00, 48)}}, 0, ""},
        {"last byte on the buffer's last address", SFile(s19), 0, 0x11141, {{0x11141, Run(0x00, 48)}}, 0, ""},

        {"checksum on line 3", SFile(Replaced(s19, 2, WrongChecksum(s19[2]))), 0, 0, {}, 3,
         "Checksum Error in S-record file!"},
        {"checksum of the header", SFile(Replaced(s19, 0, WrongChecksum(s19[0]))), 0, 0, {}, 1,
         "Checksum Error in S-record file!"},
        {"checksum of the end record", SFile(Replaced(s19, 5, WrongChecksum(s19[5]))), 0, 0, {}, 6,
         "Checksum Error in S-record file!"},
        {"byte count against length", SFile(Replaced(s19, 1, "S114" + s19[1].mid(4))), 0, 0, {}, 2,
         "the byte count 14H asks for a record of 44 characters, the line holds 42."},
        {"too short for an S1 record", SFile({s19[1], "S1030000"}), 0, 0, {}, 2,
         "too short for an S1 record's fields (8 characters, at least 10 needed)"},
        {"too short for an S3 record", SFile({s19[1], "S305000000FA"}), 0, 0, {}, 2,
         "too short for an S3 record's fields (12 characters, at least 14 needed)"},
        {"not hexadecimal", SFile(Replaced(s19, 1, s19[1].left(12) + "G" + s19[1].mid(13))), 0, 0, {}, 2,
         "character 13 is not a hexadecimal digit."},
        {"no S", SFile(Replaced(s19, 1, "X" + s19[1].mid(1))), 0, 0, {}, 2, "the line does not start with \"S\"."},
        {"reserved type S4", SFile(Replaced(s19, 4, "S4" + s19[4].mid(2))), 0, 0, {}, 5,
         "the record type S4 is not one of S0 to S3 and S5 to S9."},
        {"type not a digit", SFile(Replaced(s19, 1, "SA" + s19[1].mid(2))), 0, 0, {}, 2,
         "character 2 is not a record type digit."},
        {"record count too high", SFile(Replaced(s19, 4, SRec(5, 4))), 0, 0, {}, 5,
         "the record count 4H does not match the 3H data records before it."},
        {"record count too low", SFile({s19[1], s19[2], SRec(5, 1), s19[3], s19[5]}), 0, 0, {}, 3,
         "the record count 1H does not match the 2H data records before it."},
        {"record count with data", SFile(Replaced(s19, 4, SRec(5, 3, "\x03"))), 0, 0, {}, 5,
         "an S5 record holds only its address, so its byte count is 03H, not 04H."},
        {"end record with data", SFile(Replaced(s19, 5, SRec(9, 0, "\x01"))), 0, 0, {}, 6,
         "an S9 record holds only its address, so its byte count is 03H, not 04H."},
        {"S2 beyond the buffer", SFile({s19[1], SRec(2, 0x20000, Run(0x00, 16)), SRec(8, 0)}), 0, 0, {}, 2,
         "the byte at file address 20000H would land at buffer address 20000H"},
        {"buffer address one past the end", SFile(s19), 0, 0x11142, {}, 4,
         "file address 2FH would land at buffer address 11171H"},
        {"buffer address below 0", SFile(s19), 0, -1, {}, 2, "file address 0H would land at buffer address -1H"},
    };
    for (const auto& r : rows)
      QTest::newRow(r.name) << r.file << r.fileOffset << r.bufferOffset << r.loaded << r.errorLine << r.errorText;
  }
  void srecordFile() {
    QFETCH(QByteArray, file);
    QFETCH(qint64, fileOffset);
    QFETCH(qint64, bufferOffset);
    QFETCH(Spans, loaded);
    QFETCH(int, errorLine);
    QFETCH(QString, errorText);
    Buffer = Background();
    CheckOutcome(ReadSRecordFile(file, fileOffset, bufferOffset), loaded, errorLine, errorText);
  }

  void binFile_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qint64>("fileOffset");
    QTest::addColumn<qint64>("bufferOffset");
    QTest::addColumn<Spans>("loaded");
    QTest::addColumn<QString>("errorText");  // empty: loads

    // 8192 bytes, or 2000H, so the file spans 32 pages.
    const QByteArray chip = Pattern(8192);
    // The qint64 casts are needed: a bare 0 is an int and does not match the column's type.
    QTest::newRow("8192 bytes at 0") << chip << qint64(0) << qint64(0) << Spans{{0, chip}} << "";
    QTest::newRow("file address 100") << chip << qint64(0x100) << qint64(0) << Spans{{0x100, chip.mid(0x100)}} << "";
    QTest::newRow("buffer address 8000") << Pattern(0x8000) << qint64(0) << qint64(0x8000)
                                         << Spans{{0x8000, Pattern(0x8000)}} << "";
    QTest::newRow("empty file") << QByteArray() << qint64(0) << qint64(0) << Spans{} << "";
    // An offset equal to the file's length leaves nothing to load, which is a success with Buffer
    // untouched.
    QTest::newRow("file address at the end") << chip << qint64(8192) << qint64(0) << Spans{} << "";
    QTest::newRow("fills the whole buffer") << Pattern(BufferSize) << qint64(0) << qint64(0)
                                            << Spans{{0, Pattern(BufferSize)}} << "";
    QTest::newRow("one byte too long") << Pattern(BufferSize + 1) << qint64(0) << qint64(0) << Spans{}
                                       << "file address 11171H would land at buffer address 11171H";
    // 10000H + 1171H = 11171H, one past the last address. The error names the first byte that does
    // not fit, not the end of the file.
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

// Runs the slots under a QCoreApplication, so no display is needed. The moc include after it must
// stay, because a Q_OBJECT class defined in a .cpp file needs its generated code in the same file.
QTEST_GUILESS_MAIN(FileReadersTest)
#include "tst_file_readers.moc"

/*
 * Checks the text and bytes that the Intel HEX, S-record and binary writers make from the shared
 * Buffer, then feeds them back through the matching readers. The writers take a size but no data,
 * so each test sets up Buffer before it calls one. Some tests compare whole records, others count
 * lines at sizes around 65536, where the address format has to change. The round trip writes a
 * pattern, clears Buffer, reads the file and compares the bytes.
 */
#include <QtTest/QtTest>

#include "buffer/Buffer.h"
#include "files/BinReader.h"
#include "files/FileWriters.h"
#include "files/HexReader.h"
#include "files/SRecordReader.h"

using namespace modFunc;

namespace {

// The piece after the final line end is empty and is dropped. Each remaining line loses its last
// character unseen, so a line without a CR would lose a digit; the layout tests count CR and LF
// before they call this.
QList<QByteArray> Lines(const QByteArray& text) {
  QList<QByteArray> lines = text.split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  for (QByteArray& line : lines) line.chop(1);  // the CR, checked by the caller
  return lines;
}

void FillWithAddressPattern() {
  // The page term moves the values by 5 from one page to the next: address 0 holds 00H, address
  // 100H holds 05H. Bytes restored one page off therefore do not match.
  for (int a = 0; a < BufferSize; ++a) Buffer[a] = uint8_t(a * 13 + (a >> 8) * 5);
}

// One writer and the reader that takes its files back.
struct Format {
  const char* name;
  // Writes the first size bytes of Buffer, from address 0.
  QByteArray (*write)(int32_t size);
  // Takes the file, the file offset and the buffer offset, and loads into Buffer.
  MaybeProblem (*read)(const QByteArray&, int64_t, int64_t);
};
// The roundTrip rows store an index into this table. The lambda captures nothing, so it converts
// to the plain function pointer while supplying the file name that the S-record writer also needs.
const Format Formats[] = {
    {"Intel HEX", HexFileText, ReadHexFile},
    {"S-records", [](int32_t size) { return SRecordFileText(size, "roundtrip.s19"); }, ReadSRecordFile},
    {"binary", BinFileBytes, ReadBinFile},
};

// The text of an S0 line's data, the header.
QByteArray HeaderOf(const QByteArray& line) { return QByteArray::fromHex(line.mid(8, line.size() - 10)); }

}  // namespace

// What the writers produce, and the round trip every format must survive.
class FileWritersTest : public QObject {
  Q_OBJECT

private slots:
  void exampleRecords_data() {
    QTest::addColumn<int>("address");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("record");
    QTest::newRow("0000, FF") << 0x0000 << QByteArray(16, char(0xFF)) << QByteArray(":10000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00");
    // The data is that of the row above and the address adds 10H to the sum, so the checksum goes
    // from 00 to F0.
    QTest::newRow("0010, FF") << 0x0010 << QByteArray(16, char(0xFF)) << QByteArray(":10001000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF0");
    QTest::newRow("0100, 00 to 0F") << 0x0100 << QByteArray::fromHex("000102030405060708090A0B0C0D0E0F")
                                    << QByteArray(":10010000000102030405060708090A0B0C0D0E0F77");
  }
  void exampleRecords() {
    QFETCH(int, address);
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, record);
    ClearBuffer();
    std::copy(bytes.begin(), bytes.end(), Buffer.begin() + address);
    // The size ends the file just after the record under test. For 0100H that is 272 bytes, 17
    // records, and index 16 is the last. This index holds only below 10000H, before a page record
    // shifts the lines. If the line is absent, value() gives an empty array and the comparison
    // fails cleanly.
    QCOMPARE(Lines(HexFileText(address + 16)).value(address / 16), record);
  }

  void hexLayout_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<QByteArray>("lastDataRecordStart");
    QTest::newRow("0") << 0 << 1 << QByteArray();
    QTest::newRow("2048") << 2048 << 129 << QByteArray(":1007F000");
    // Two data records and the end: the size is rounded up to whole records of 16 bytes.
    QTest::newRow("20: the last record still holds 16") << 20 << 3 << QByteArray(":10001000");
    // The last byte is at FFFFH, so no page record is needed yet: 4096 data records and the end.
    QTest::newRow("65536") << 65536 << 4097 << QByteArray(":10FFF000");
    // 4096 records below 10000H, the page record, 280 above, the end.
    QTest::newRow("whole buffer") << BufferSize << 4378 << QByteArray(":01117000");
  }
  void hexLayout() {
    QFETCH(int, size);
    QFETCH(int, lineCount);
    QFETCH(QByteArray, lastDataRecordStart);
    ClearBuffer();
    const QByteArray text = HexFileText(size);
    // The three equal counts together show that no CR or LF stands alone, which Lines relies on.
    QCOMPARE(text.count("\r\n"), lineCount);
    QCOMPARE(text.count('\n'), lineCount);
    QCOMPARE(text.count('\r'), lineCount);
    QCOMPARE(text.toUpper(), text);
    const QList<QByteArray> lines = Lines(text);
    QCOMPARE(lines.last(), QByteArray(":00000001FF"));
    // With size 0 the end record is the only line, and the index would be -1.
    if (lineCount > 1) QVERIFY2(lines[lineCount - 2].startsWith(lastDataRecordStart), lines[lineCount - 2]);
    const qsizetype page = lines.indexOf(":020000040001F9");
    // The page record comes straight after the 4096 records below 10000H, and is absent when
    // nothing lies above.
    QCOMPARE(page, size > 65536 ? 4096 : -1);
    // Addresses start again from 0000H after the page record.
    if (page >= 0) QVERIFY(lines[page + 1].startsWith(":10000000"));
  }

  void srecordExample() {
    ClearBuffer();
    for (int a = 0; a < 20; ++a) Buffer[a] = uint8_t(a);
    // Unlike the HEX writer, this one does not round up: the second record has byte count 07, made
    // of 2 address bytes, 4 data bytes and the checksum.
    QCOMPARE(SRecordFileText(20, "/tmp/a.s19"), QByteArray("S0080000612E7331398B\r\n"
                                                          "S1130000000102030405060708090A0B0C0D0E0F74\r\n"
                                                          "S107001010111213A2\r\n"
                                                          "S5030002FA\r\n"
                                                          "S9030000FC\r\n"));
  }

  void srecordLayout_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<QByteArray>("lastDataRecordStart");
    QTest::addColumn<QByteArray>("countRecord");
    QTest::addColumn<QByteArray>("endRecord");
    QTest::newRow("0") << 0 << 3 << QByteArray() << QByteArray("S5030000FC") << QByteArray("S9030000FC");
    QTest::newRow("2048") << 2048 << 131 << QByteArray("S11307F0") << QByteArray("S50300807C")
                          << QByteArray("S9030000FC");
    QTest::newRow("65536: still S1") << 65536 << 4099 << QByteArray("S113FFF0") << QByteArray("S5031000EC")
                                     << QByteArray("S9030000FC");
    // Address 10000H does not fit in S1's 16 bits, so the whole file changes to S2 with an S8 end.
    // The count is 4097, or 1001H.
    QTest::newRow("65537: S2, one byte last") << 65537 << 4100 << QByteArray("S20501000000")
                                              << QByteArray("S5031001EB") << QByteArray("S804000000FB");
    QTest::newRow("whole buffer") << BufferSize << 4379 << QByteArray("S20501117000") << QByteArray("S5031118D3")
                                  << QByteArray("S804000000FB");
  }
  void srecordLayout() {
    QFETCH(int, size);
    QFETCH(int, lineCount);
    QFETCH(QByteArray, lastDataRecordStart);
    QFETCH(QByteArray, countRecord);
    QFETCH(QByteArray, endRecord);
    // The expected starts of the one-byte S2 records include their data byte, which has to be 00.
    Buffer.fill(0x00);
    const QByteArray text = SRecordFileText(size, "layout.s19");
    QCOMPARE(text.count("\r\n"), lineCount);
    QCOMPARE(text.count('\n'), lineCount);
    QCOMPARE(text.count('\r'), lineCount);
    // Holds for the lower-case file name too, since the header carries it as hexadecimal digits.
    QCOMPARE(text.toUpper(), text);
    const QList<QByteArray> lines = Lines(text);
    QCOMPARE(HeaderOf(lines.first()), QByteArray("layout.s19"));
    QCOMPARE(lines[lineCount - 2], countRecord);
    QCOMPARE(lines.last(), endRecord);
    if (lineCount > 3) QVERIFY2(lines[lineCount - 3].startsWith(lastDataRecordStart), lines[lineCount - 3]);
    const QByteArray dataType = size > 65536 ? "S2" : "S1";
    // Leaves out the header and the last two lines, count and end. One type must serve all data
    // records, including those below 10000H in an S2 file.
    for (int i = 1; i < lineCount - 2; ++i) QVERIFY2(lines[i].startsWith(dataType), lines[i]);
  }

  void srecordHeader_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("header");
    QTest::newRow("folders left out") << "/home/user/chips/firmware.s19" << QByteArray("firmware.s19");
    QTest::newRow("accented letter") << QString::fromUtf8("t\u00EBst.s19") << QByteArray("t_st.s19");
    // This character takes two UTF-16 units but must give a single underscore.
    QTest::newRow("outside the BMP: one character") << QString::fromUtf8("x\U0001F600.s19") << QByteArray("x_.s19");
    QTest::newRow("control character") << "tab\tname.s28" << QByteArray("tab_name.s28");
    QTest::newRow("no name") << QString() << QByteArray();
    // The byte count goes up to 255 and includes 2 address bytes and the checksum, which leaves
    // 252 for the name.
    QTest::newRow("cut to what a record holds") << QString(300, 'n') << QByteArray(252, 'n');
  }
  void srecordHeader() {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, header);
    ClearBuffer();
    const QByteArray text = SRecordFileText(16, fileName);
    QCOMPARE(HeaderOf(Lines(text).first()), header);
    // Reading the file back shows that the reader accepts these headers, the longest one included.
    const auto error = ReadSRecordFile(text, 0, 0);
    QVERIFY2(!error, error ? qPrintable(error->Reason()) : "");
  }

  void binaryLength_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("length");
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("8192") << 8192 << 8192;
    // A size beyond the buffer is cut to BufferSize, not refused.
    QTest::newRow("larger than the buffer") << BufferSize + 100 << BufferSize;
  }
  void binaryLength() {
    QFETCH(int, size);
    QFETCH(int, length);
    ClearBuffer();
    QCOMPARE(BinFileBytes(size), QByteArray(length, char(0xFF)));
  }

  void roundTrip_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("size");
    // The sizes cover nothing, a single byte, whole and partly filled last records, both sides of
    // 65536 and the full buffer.
    for (int f = 0; f < int(std::size(Formats)); ++f)
      for (int size : {0, 1, 2048, 2050, 65536, 65537, BufferSize})
        QTest::addRow("%s, %d", Formats[f].name, size) << f << size;
  }
  void roundTrip() {
    QFETCH(int, format);
    QFETCH(int, size);
    FillWithAddressPattern();
    const auto saved = Buffer;
    const QByteArray file = Formats[format].write(size);
    // Without this the pattern would still be in Buffer, and a reader that loaded nothing would
    // pass.
    ClearBuffer();
    const auto error = Formats[format].read(file, 0, 0);
    QVERIFY2(!error, error ? qPrintable(error->Reason()) : "");
    // Compares only the bytes asked for. At size 2050 the HEX file holds 129 full records, 2064
    // bytes, so Buffer also gets some beyond the size.
    QVERIFY(std::equal(saved.begin(), saved.begin() + size, Buffer.begin()));
  }
};

QTEST_GUILESS_MAIN(FileWritersTest)
#include "tst_file_writers.moc"

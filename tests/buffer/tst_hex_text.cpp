/*
 * Checks how numbers become hex text, how the leading hex digits of a text become a number, and
 * how the bytes of a device's range add up to a 16-bit checksum. The checksum tests work on the
 * global Buffer and clear it first, as no init does it for them.
 */
#include <QtTest/QtTest>

#include "buffer/Buffer.h"
#include "buffer/HexText.h"

using namespace modFunc;

// The number-to-text functions and the device-range checksum.
class HexTextTest : public QObject {
  Q_OBJECT

private slots:
  // Hex2 and Hex4 pad with zeros to two and four digits, HexPlain does not pad. Four is a minimum
  // for Hex4: 65536 gives five digits, and a negative number shows its 32-bit two's complement
  // form, so -65536 gives FFFF0000.
  void hexTexts_data() {
    QTest::addColumn<QString>("function");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("text");
    const struct {
      const char* f;
      qint64 v;
      const char* t;
    } rows[] = {{"Hex2", 0, "00"},        {"Hex2", 10, "0A"},       {"Hex2", 15, "0F"},      {"Hex2", 16, "10"},
                {"Hex2", 171, "AB"},      {"Hex2", 255, "FF"},      {"Hex4", 0, "0000"},     {"Hex4", 15, "000F"},
                {"Hex4", 16, "0010"},     {"Hex4", 255, "00FF"},    {"Hex4", 256, "0100"},   {"Hex4", 4095, "0FFF"},
                {"Hex4", 4096, "1000"},   {"Hex4", 65535, "FFFF"},  {"Hex4", 65536, "10000"}, {"Hex4", -1, "FFFFFFFF"},
                {"Hex4", -65536, "FFFF0000"}, {"HexPlain", 0, "0"}, {"HexPlain", 32768, "8000"},
                {"HexPlain", 65536, "10000"}};
    for (const auto& r : rows) QTest::addRow("%s(%lld)", r.f, r.v) << r.f << r.v << r.t;
  }
  void hexTexts() {
    QFETCH(QString, function);
    QFETCH(qint64, value);
    QFETCH(QString, text);
    if (function == "Hex2") QCOMPARE(Hex2(uint8_t(value)), text);
    if (function == "Hex4") QCOMPARE(Hex4(int32_t(value)), text);
    if (function == "HexPlain") QCOMPARE(HexPlain(value), text);
  }

  // The sum is size * 255 modulo 65536. For 2048 bytes that is 522240, less 7 * 65536, which
  // leaves 63488 or F800. A size past the buffer's end counts its 70001 bytes and no more.
  void checksumOfErasedBuffer_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("sum");
    QTest::newRow("2048") << 2048 << "F800";
    QTest::newRow("8192") << 8192 << "E000";
    QTest::newRow("32768") << 32768 << "8000";
    QTest::newRow("65536") << 65536 << "0000";
    QTest::newRow("0") << 0 << "0000";
    QTest::newRow("whole buffer and beyond") << 100000 << Hex4((70001 * 255) % 65536);
  }
  void checksumOfErasedBuffer() {
    QFETCH(int, size);
    QFETCH(QString, sum);
    ClearBuffer();
    QCOMPARE(Hex4(DeviceRangeCheckSum(size)), sum);
  }

  void checksumCoversOnlyTheDeviceRange() {
    ClearBuffer();
    // Address 2048 is the first one past the range, so clearing it must not change the sum.
    // Address 2047 is the last one inside, and setting it from FF to 0 takes 0xFF off.
    Buffer[2048] = 0;
    QCOMPARE(DeviceRangeCheckSum(2048), 0xF800);
    Buffer[2047] = 0;
    QCOMPARE(DeviceRangeCheckSum(2048), 0xF800 - 0xFF);
  }

  // Writes to both ends first, so that a clear stopping short of address 70000 would be noticed.
  void clearReachesTheLastAddress() {
    Buffer[BufferLastAddress] = 0;
    Buffer[0] = 0;
    ClearBuffer();
    QCOMPARE(Buffer[0], uint8_t(0xFF));
    QCOMPARE(Buffer[70000], uint8_t(0xFF));
  }

  // Reading stops at the first character that is not a hex digit, so 1G gives 1, where
  // HexNumberValue would refuse the text. Eight digits still fit; a ninth gives LeadingHexOverflow
  // instead of a wrapped number. No digit at the front gives no value, which is kept apart from 0.
  void leadingHexValue_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("value");  // -1: no leading digit
    QTest::newRow("8000") << "8000" << qint64(0x8000);
    QTest::newRow("FFFF") << "FFFF" << qint64(0xFFFF);
    QTest::newRow("lower case") << "a5" << qint64(0xA5);
    QTest::newRow("digits then junk") << "1G" << qint64(1);
    QTest::newRow("no digit") << "G" << qint64(-1);
    QTest::newRow("empty") << "" << qint64(-1);
    QTest::newRow("leading blank") << " 1" << qint64(-1);
    QTest::newRow("eight digits") << "FFFFFFFF" << qint64(0xFFFFFFFF);
    QTest::newRow("nine digits saturate") << "123456789" << qint64(LeadingHexOverflow);
    QTest::newRow("fullwidth digit is not hex") << QString::fromUtf8("\xef\xbc\x91") << qint64(-1);
  }
  void leadingHexValue() {
    QFETCH(QString, text);
    QFETCH(qint64, value);
    const auto got = LeadingHexValue(text);
    if (value < 0)
      QVERIFY(!got.has_value());
    else
      QCOMPARE(got.value_or(-1), value);
  }
};

QTEST_GUILESS_MAIN(HexTextTest)
#include "tst_hex_text.moc"

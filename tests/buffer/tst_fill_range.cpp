/*
 * Checks the two steps of a buffer fill: turning typed text into a number with HexNumberValue,
 * then testing and writing a start and length with FillRangeFits and FillBuffer. Both range
 * functions must agree, and the whole buffer is read back after each fill.
 */
#include <QtTest/QtTest>

#include "buffer/Buffer.h"
#include "buffer/BufferFill.h"

using namespace modFunc;

// What the fill dialog accepts as a number and which ranges Buffer takes.
class FillRangeTest : public QObject {
  Q_OBJECT

 private slots:
  // The entire text must be hex digits. One stray character, a blank, a sign or a prefix makes it
  // no number at all.
  void hexNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("value");  // -1: not a number
    QTest::newRow("zeros") << "0000" << qint64(0);
    QTest::newRow("largest") << "FFFF" << qint64(0xFFFF);
    QTest::newRow("lower case") << "a5" << qint64(0xA5);
    QTest::newRow("empty") << "" << qint64(-1);
    QTest::newRow("G") << "G" << qint64(-1);
    QTest::newRow("digits then G") << "12G" << qint64(-1);
    QTest::newRow("leading space") << " 10" << qint64(-1);
    QTest::newRow("sign") << "-1" << qint64(-1);
    QTest::newRow("C prefix") << "0x10" << qint64(-1);
  }
  void hexNumber() {
    QFETCH(QString, text);
    QFETCH(qint64, value);
    QCOMPARE(HexNumberValue(text).value_or(-1), value);
  }

  // A range fits when it ends within the 70001 bytes. 0xFFFF + 0x1172 is exactly 70001, so the
  // last byte written is at 70000; one more byte is refused. Length 0 is accepted and writes
  // nothing.
  void fill_data() {
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<bool>("fits");
    QTest::newRow("sixteen bytes at 0100") << qint64(0x100) << qint64(0x10) << true;
    QTest::newRow("length 0") << qint64(0x100) << qint64(0) << true;
    QTest::newRow("up to the last address") << qint64(0xFFFF) << qint64(0x1172) << true;
    QTest::newRow("the last address alone") << qint64(70000) << qint64(1) << true;
    QTest::newRow("one byte above the buffer") << qint64(0xFFFF) << qint64(0x1173) << false;
    QTest::newRow("largest entries") << qint64(0xFFFF) << qint64(0xFFFF) << false;
    QTest::newRow("start above the buffer") << qint64(70001) << qint64(1) << false;
    QTest::newRow("negative start") << qint64(-1) << qint64(2) << false;
    QTest::newRow("negative length") << qint64(5) << qint64(-1) << false;
  }
  void fill() {
    QFETCH(qint64, start);
    QFETCH(qint64, length);
    QFETCH(bool, fits);
    Buffer.fill(0x11);
    QCOMPARE(FillRangeFits(start, length), fits);
    QCOMPARE(FillBuffer(0xA5, start, length), fits);
    for (int64_t a = 0; a < BufferSize; ++a) {
      // A refused range must write nothing, not even the part that lies inside the buffer, so
      // every address is then expected to keep the 0x11 background.
      const bool inRange = fits && a >= start && a < start + length;
      if (Buffer[a] != (inRange ? 0xA5 : 0x11)) QFAIL(qPrintable(QString("address %1").arg(a, 0, 16)));
    }
  }
};

QTEST_GUILESS_MAIN(FillRangeTest)
#include "tst_fill_range.moc"

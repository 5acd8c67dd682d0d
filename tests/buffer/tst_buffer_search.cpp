/*
 * Tests the two halves of a search: turning typed text into bytes with HexBytes or TextBytes, and
 * looking for bytes with FindBytes or FindBytesBefore. The first two return nothing for text they
 * refuse, which the tables write as an empty pattern. The other two return the address of a match
 * and whether the search had to wrap, or nothing. The range is a number of bytes from address 0,
 * and a match must lie wholly inside it. Buffer is global, so init clears it and each row places
 * its own bytes before searching.
 */
#include <QtTest/QtTest>

#include "buffer/Buffer.h"
#include "buffer/BufferSearch.h"

using namespace BufferSearch;
using modFunc::Buffer;

// What Find takes as a pattern and where in Buffer it finds one.
class BufferSearchTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { modFunc::ClearBuffer(); }

  void hexBytes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");  // empty: refused
    QTest::newRow("pairs with a blank") << "A5 5A" << QByteArray("\xA5\x5A");
    QTest::newRow("lower case, no blank") << "a55a" << QByteArray("\xA5\x5A");
    // Blanks are dropped before the digits are paired, so "0 0" makes one byte. The length is
    // given because the zero byte would otherwise end the literal at once.
    QTest::newRow("blanks around and inside") << "  0 0 ff\t" << QByteArray("\x00\xFF", 2);
    QTest::newRow("empty") << "" << QByteArray();
    QTest::newRow("blanks only") << "   " << QByteArray();
    // Three digits leave one without a partner, and the whole text is refused, not just its last
    // digit.
    QTest::newRow("odd number of digits") << "A5 5" << QByteArray();
    QTest::newRow("not a digit") << "A5 G0" << QByteArray();
    // The x is no hex digit, so a prefix is refused and not skipped.
    QTest::newRow("C prefix") << "0x10" << QByteArray();
  }
  void hexBytes() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    // A refused text and an empty expectation both become an empty array, so one comparison serves
    // good and bad rows.
    QCOMPARE(HexBytes(text).value_or(QByteArray()), bytes);
  }

  void textBytes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("plain") << "Hello 12~" << QByteArray("Hello 12~");
    // Characters up to U+00FF become the byte with the same number.
    QTest::newRow("code above 7FH") << QString(QChar(0xE9)) << QByteArray("\xE9");
    // One character without a byte refuses the whole text, the "a" before it included.
    QTest::newRow("no byte for it") << QString("a") + QChar(0x20AC) << QByteArray();
    QTest::newRow("empty") << "" << QByteArray();
  }
  void textBytes() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(TextBytes(text).value_or(QByteArray()), bytes);
  }

  void findBytes_data() {
    QTest::addColumn<QList<int>>("placed");  // address of each copy of the pattern put into Buffer
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("range");
    QTest::addColumn<int>("found");  // -1: nothing
    QTest::addColumn<bool>("wrapped");
    const QByteArray ab("\xA5\x5A");
    const int K64 = 0x10000;
    QTest::newRow("first byte") << QList<int>{0} << ab << 0 << K64 << 0 << false;
    // A range of 10000H ends at FFFFH, and a single byte there still fits.
    QTest::newRow("last byte") << QList<int>{0xFFFF} << QByteArray("\x12") << 0x100 << K64 << 0xFFFF << false;
    QTest::newRow("across a line end") << QList<int>{0x0F} << ab << 0 << K64 << 0x0F << false;
    // The search includes the place it starts from; to go on to the next match the caller passes
    // an address one higher, as the row below does with 11H.
    QTest::newRow("at from itself") << QList<int>{0x10} << ab << 0x10 << K64 << 0x10 << false;
    QTest::newRow("the first after from") << QList<int>{0x10, 0x30, 0x50} << ab << 0x11 << K64 << 0x30 << false;
    QTest::newRow("none") << QList<int>{} << ab << 0 << K64 << -1 << false;
    QTest::newRow("wraps to the start") << QList<int>{0x10} << ab << 0x20 << K64 << 0x10 << true;
    // The match covers 1EH and 1FH, so it begins before the start and ends on it. The wrapped part
    // must therefore try every place that begins below the start, even where the bytes reach over
    // it.
    QTest::newRow("wraps onto one that ends after from") << QList<int>{0x1E} << ab << 0x1F << K64 << 0x1E << true;
    // The start may be one past the last address of the range: nothing can begin there, so the
    // search wraps at once.
    QTest::newRow("from the end of the range") << QList<int>{0x40} << ab << K64 << K64 << 0x40 << true;
    // The second byte would be at 2000H, just outside the range, so this is no match although both
    // bytes are in Buffer. At 1FFEH, two rows further on, the pair just fits.
    QTest::newRow("one crossing the end of the range") << QList<int>{0x1FFF} << ab << 0 << 0x2000 << -1 << false;
    QTest::newRow("one above the range") << QList<int>{0x2000} << ab << 0 << 0x2000 << -1 << false;
    QTest::newRow("the last two bytes of the range") << QList<int>{0x1FFE} << ab << 0x1000 << 0x2000 << 0x1FFE << false;
    QTest::newRow("empty range") << QList<int>{0} << ab << 0 << 0 << -1 << false;
    QTest::newRow("pattern longer than the range") << QList<int>{0} << ab << 0 << 1 << -1 << false;
    // A range larger than Buffer is cut to its size, and a match in the last two bytes is still
    // found.
    QTest::newRow("range above the buffer") << QList<int>{modFunc::BufferLastAddress - 1} << ab << 0 << 0x7FFFFFFF
                                            << modFunc::BufferLastAddress - 1 << false;
  }
  void findBytes() {
    QFETCH(QList<int>, placed);
    QFETCH(QByteArray, pattern);
    QFETCH(int, from);
    QFETCH(int, range);
    QFETCH(int, found);
    QFETCH(bool, wrapped);
    for (int a : placed) std::copy(pattern.begin(), pattern.end(), Buffer.begin() + a);
    const std::optional<Match> match = FindBytes(pattern, from, range);
    QCOMPARE(match ? match->address : -1, found);
    // Without a match there is no wrapped flag, so that column has no effect in rows that expect
    // -1.
    if (match) QCOMPARE(match->wrapped, wrapped);
  }

  // Without Match case a letter matches its other case, Latin-1 letters
  // too, but nothing else is folded; backwards finds the last place before
  // the start and wraps to the end.
  void caseAndDirection_data() {
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("address");  // -1: not found
    QTest::addColumn<bool>("wrapped");
    QTest::addColumn<int>("range");
    // Buffer: "Hello" at 0x10, "HELLO" at 0x30, "\xC9t\xE9" at 0x50, "[" at 0x60, "{" at 0x61.
    QTest::newRow("case folded") << QByteArray("hello") << false << false << 0 << 0x10 << false << 0x2000;
    QTest::newRow("the next one") << QByteArray("hello") << false << false << 0x11 << 0x30 << false << 0x2000;
    QTest::newRow("match case") << QByteArray("HELLO") << true << false << 0 << 0x30 << false << 0x2000;
    QTest::newRow("match case, none") << QByteArray("hello") << true << false << 0 << -1 << false << 0x2000;
    // Each of the three letters has the other case in Buffer, the two above 7FH included.
    QTest::newRow("Latin-1 letters") << QByteArray("\xE9T\xC9") << false << false << 0 << 0x50 << false << 0x2000;
    // "[" is 5BH and "{" is 7BH, the same 20H apart as a capital and its small letter. Folding by
    // that distance alone would stop at the "[" at 60H, one address too early.
    QTest::newRow("brackets are no letters") << QByteArray("{") << false << false << 0 << 0x61 << false << 0x2000;
    QTest::newRow("backwards from the end") << QByteArray("hello") << false << true << 0x2000 << 0x30
        << false << 0x2000;
    // Backwards, the start itself is left out: the match at 30H is passed over and the one at 10H
    // is found.
    QTest::newRow("backwards, the one before") << QByteArray("hello") << false << true << 0x30 << 0x10
        << false << 0x2000;
    // Nothing begins below 10H, so the search goes on from the end of the range and finds the last
    // match, at 30H.
    QTest::newRow("backwards wraps to the end") << QByteArray("hello") << false << true << 0x10 << 0x30
        << true << 0x2000;
    // Only the first byte has to lie before the start: the match covers 12H to 14H and begins
    // below 13H.
    QTest::newRow("backwards, a match reaching over from") << QByteArray("llo") << false << true << 0x13 << 0x12
                                                           << false << 0x2000;
    QTest::newRow("backwards, none") << QByteArray("xyz") << false << true << 0x100 << -1 << false << 0x2000;
    // The range ends at 2FH, right before "HELLO", and with case matched the "Hello" at 10H does
    // not count.
    QTest::newRow("backwards, only inside the range") << QByteArray("HELLO") << true << true << 0x30 << -1
        << false << 0x30;
  }
  void caseAndDirection() {
    QFETCH(QByteArray, pattern);
    QFETCH(bool, matchCase);
    QFETCH(bool, backwards);
    QFETCH(int, from);
    QFETCH(int, address);
    QFETCH(bool, wrapped);
    QFETCH(int, range);
    const auto put = [](int32_t a, const QByteArray& bytes) {
      std::copy(bytes.begin(), bytes.end(), Buffer.begin() + a);
    };
    // The same four texts for each row, placed again because init has cleared Buffer.
    put(0x10, "Hello");
    put(0x30, "HELLO");
    put(0x50, "\xC9t\xE9");
    put(0x60, "[{");
    // Both directions take the same arguments and return the same type, so the row's flag only
    // selects the function.
    const std::optional<Match> match = backwards ? FindBytesBefore(pattern, from, range, matchCase)
                                                 : FindBytes(pattern, from, range, matchCase);
    QCOMPARE(match ? match->address : -1, address);
    if (match) QCOMPARE(match->wrapped, wrapped);
  }
};

QTEST_GUILESS_MAIN(BufferSearchTest)
#include "tst_buffer_search.moc"

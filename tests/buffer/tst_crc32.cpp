/*
 * Checks the CRC-32 twice: over byte arrays passed by pointer and length, and over the first bytes
 * of the global Buffer through BufferCrc32. The 64 KiB of FF appear in both tables with the same
 * expected value, so the two entry points are held to the same result.
 */
#include <QtTest/QtTest>

#include "buffer/Buffer.h"
#include "buffer/Crc32.h"

using namespace modFunc;

// The CRC-32 against values worked out by zlib (python3's zlib.crc32).
class Crc32Test : public QObject {
  Q_OBJECT

private slots:
  void bytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<uint>("crc");
    QTest::newRow("check value") << QByteArray("123456789") << 0xCBF43926u;
    QTest::newRow("no bytes") << QByteArray() << 0x00000000u;
    QTest::newRow("one byte") << QByteArray("a") << 0xE8B7BE43u;
    QTest::newRow("sentence") << QByteArray("The quick brown fox jumps over the lazy dog") << 0x414FA339u;
    QTest::newRow("64 KiB of FF") << QByteArray(65536, char(0xFF)) << 0xDEAB7E4Eu;
  }
  void bytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(uint, crc);
    QCOMPARE(Crc32(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())), crc);
  }

  // A size past the end counts as the whole buffer, and a negative one as no bytes, whose CRC is
  // 0.
  void buffer_data() {
    QTest::addColumn<bool>("erased");
    QTest::addColumn<int>("size");
    QTest::addColumn<uint>("crc");
    QTest::newRow("erased, 64 KiB") << true << 65536 << 0xDEAB7E4Eu;
    QTest::newRow("erased, whole buffer") << true << BufferSize << 0x1F551044u;
    QTest::newRow("erased, beyond the buffer") << true << BufferSize + 1000 << 0x1F551044u;
    QTest::newRow("size 0") << true << 0 << 0x00000000u;
    QTest::newRow("negative size") << true << -5 << 0x00000000u;
    QTest::newRow("pattern, 4 KiB") << false << 4096 << 0x5DD6570Bu;
    QTest::newRow("pattern, whole buffer") << false << BufferSize << 0x8BC4AC88u;
  }
  void buffer() {
    QFETCH(bool, erased);
    QFETCH(int, size);
    QFETCH(uint, crc);
    ClearBuffer();
    // The second term changes the pattern from one 256-byte page to the next; a * 13 alone repeats
    // every 256 bytes, since the cast keeps only the low eight bits. Address 0x100 thus holds 5,
    // not the 0 of address 0.
    if (!erased)
      for (int a = 0; a < BufferSize; ++a) Buffer[a] = uint8_t(a * 13 + (a >> 8) * 5);
    QCOMPARE(BufferCrc32(size), crc);
  }
};

QTEST_GUILESS_MAIN(Crc32Test)
#include "tst_crc32.moc"

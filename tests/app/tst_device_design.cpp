/*
 * Checks which device records DesignFault accepts, using a table of algorithm, size and page size
 * values, then what counts as an empty record, and last the catalogue as installed. An empty
 * expected text stands for no fault; any other text need only be contained in the message, so a
 * row can give just a part of it. The catalogue test needs the settings and the catalogue loaded,
 * in that order, before it goes through Devices.
 */
#include <QtTest/QtTest>

#include "app/DeviceInfo.h"
#include "app/SettingsFiles.h"
#include "app/modFunc.h"
#include "tests/support/ScratchAppFolder.h"

using namespace modFunc;

// Which catalogue records the operations may drive.
class DeviceDesignTest : public QObject {
  Q_OBJECT

private slots:
  void designFault_data() {
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<QString>("fault");
    QTest::newRow("ordinary") << 1 << 8192 << 0 << "";
    // Both upper limits are themselves allowed: algorithm 50, and 65536 bytes, which is 256
    // blocks.
    QTest::newRow("largest") << 50 << 65536 << 0 << "";
    QTest::newRow("one block") << 30 << 256 << 0 << "";
    QTest::newRow("empty record") << 0 << 0 << 0 << "size 0 is below one block of 256 bytes";
    QTest::newRow("128 bytes") << 30 << 128 << 0 << "size 128 is below one block";
    QTest::newRow("255 bytes") << 1 << 255 << 0 << "size 255 is below one block";
    QTest::newRow("384 bytes") << 1 << 384 << 0 << "size 384 is not a whole number of 256-byte blocks";
    // 65535 is 255 whole blocks and 255 bytes, so being inside the range is not enough.
    QTest::newRow("65535 bytes") << 1 << 65535 << 0 << "size 65535 is not a whole number";
    // After 8 blocks 52 bytes are left over, and a valid page size does not excuse them.
    QTest::newRow("pages, not whole blocks") << 20 << 2100 << 64 << "size 2100 is not a whole number";
    QTest::newRow("algorithm 51") << 51 << 8192 << 0 << "algorithm code 51 is outside 0 to 50";
    QTest::newRow("algorithm -1") << -1 << 8192 << 0 << "algorithm code -1";
    QTest::newRow("size 65537") << 1 << 65537 << 0 << "size 65537 is outside 0 to 65536";
    QTest::newRow("size 70001") << 1 << 70001 << 0 << "size 70001";
    QTest::newRow("negative size") << 1 << -5 << 0 << "size -5";
    QTest::newRow("page 64") << 20 << 8192 << 64 << "";
    QTest::newRow("page 1") << 29 << 8192 << 1 << "";
    // Algorithms 20, 21 and 25 show the page size being checked; the row with algorithm 30 further
    // down expects 48 to pass.
    QTest::newRow("page 0") << 20 << 8192 << 0 << "page size 0 is not 1, 2, 4, 8, 16, 32, 64 or 128";
    QTest::newRow("page 48") << 25 << 8192 << 48 << "page size 48";
    QTest::newRow("page 256") << 21 << 8192 << 256 << "page size 256";
    QTest::newRow("page size ignored outside page scheme") << 30 << 512 << 48 << "";
    // Both faults must appear in one message, algorithm first, so the check may not stop at the
    // first one.
    QTest::newRow("two faults") << 60 << 100 << 0 << "algorithm code 60 is outside 0 to 50; its size 100";
  }
  void designFault() {
    QFETCH(int, algorithm);
    QFETCH(int, size);
    QFETCH(int, pageSize);
    QFETCH(QString, fault);
    DeviceInfo d;
    // Algorithm and page size are narrowed to 16 bits, but size is not: 65536 and 70001 would not
    // fit.
    d.Algorithm = int16_t(algorithm);
    d.Size = size;
    d.PageSize = int16_t(pageSize);
    const auto got = DesignFault(d);
    if (fault.isEmpty())
      QVERIFY2(!got, got ? qPrintable(got->text) : "");
    else
      QVERIFY2(got && got->text.contains(fault), got ? qPrintable(got->text) : "within the design");
  }

  void emptyRecord() {
    QVERIFY(IsEmptyRecord(DeviceInfo{}));
    // A name alone, or a size alone as in the next line, is enough to make a record count as not
    // empty.
    QVERIFY(!IsEmptyRecord(DeviceInfo{"24C02", "", "", 0, 0, 0, 0, 0}));
    QVERIFY(!IsEmptyRecord(DeviceInfo{"", "", "", 0, 256, 0, 0, 0}));
  }

  // Every chip the program is shipped with can be driven by every operation.
  void shippedCatalogueIsWithinTheDesign() {
    ScratchAppFolder folder;
    QVERIFY(folder.CopyInstallationData());
    QVERIFY(!LoadSettings());
    QVERIFY(!LoadCatalogue());
    QFile file(folder.FilePath("quorven.dev"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Counting the lines of the file itself shows that loading dropped no record. Without trimmed,
    // a final newline would add one empty line to the count.
    QCOMPARE(int(DeviceCount), int(file.readAll().trimmed().split('\n').size()));
    for (int k = 1; k <= DeviceCount; ++k) {
      QVERIFY2(!IsEmptyRecord(Devices[k]), qPrintable(QString("record %1").arg(k)));
      const auto fault = DesignFault(Devices[k]);
      // The name stands on both sides so that a failure shows which chip has which fault.
      QCOMPARE(Devices[k].Name + ": " + (fault ? fault->text : QString()), Devices[k].Name + ": ");
    }
  }
};

QTEST_GUILESS_MAIN(DeviceDesignTest)
#include "tst_device_design.moc"

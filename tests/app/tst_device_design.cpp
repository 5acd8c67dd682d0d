#include <QtTest/QtTest>

#include "app/DeviceInfo.h"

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
    QTest::newRow("largest") << 50 << 65536 << 0 << "";
    QTest::newRow("empty record") << 0 << 0 << 0 << "";
    QTest::newRow("algorithm 51") << 51 << 8192 << 0 << "algorithm code 51 is outside 0 to 50";
    QTest::newRow("algorithm -1") << -1 << 8192 << 0 << "algorithm code -1";
    QTest::newRow("size 65537") << 1 << 65537 << 0 << "size 65537 is outside 0 to 65536";
    QTest::newRow("size 70001") << 1 << 70001 << 0 << "size 70001";
    QTest::newRow("negative size") << 1 << -5 << 0 << "size -5";
    QTest::newRow("page 64") << 20 << 8192 << 64 << "";
    QTest::newRow("page 1") << 29 << 8192 << 1 << "";
    QTest::newRow("page 0") << 20 << 8192 << 0 << "page size 0 is not 1, 2, 4, 8, 16, 32, 64 or 128";
    QTest::newRow("page 48") << 25 << 8192 << 48 << "page size 48";
    QTest::newRow("page 256") << 21 << 8192 << 256 << "page size 256";
    QTest::newRow("page size ignored outside page scheme") << 30 << 512 << 48 << "";
  }
  void designFault() {
    QFETCH(int, algorithm);
    QFETCH(int, size);
    QFETCH(int, pageSize);
    QFETCH(QString, fault);
    DeviceInfo d;
    d.Algorithm = int16_t(algorithm);
    d.Size = size;
    d.PageSize = int16_t(pageSize);
    const QString got = DesignFault(d);
    if (fault.isEmpty())
      QCOMPARE(got, QString());
    else
      QVERIFY2(got.contains(fault), qPrintable(got));
  }
};

QTEST_GUILESS_MAIN(DeviceDesignTest)
#include "tst_device_design.moc"

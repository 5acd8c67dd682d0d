/*
 * Runs the load and save functions for quorven.cfg, quorven.dev and auto.cfg on real files and
 * compares both the bytes on disk and the global variables they fill. Before each test, init makes
 * a new folder, points AppPath at it and resets the globals, so no test depends on another. A
 * round trip sets the globals, saves, checks the bytes, clears the globals and loads again.
 * Loading returns a MaybeProblem that is empty on success, which is why the good cases check for
 * its absence, while the bad cases look at its path and text.
 */
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include "app/SettingsFiles.h"
#include "app/TextItems.h"
#include "app/modFunc.h"

using namespace modFunc;

// The three files, read and written in a scratch AppPath.
class SettingsFilesTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> scratch;

  // The file closes when f goes out of scope, so the content is complete on disk before the caller
  // starts a load.
  void Write(const QString& name, const QByteArray& content) {
    QFile f(scratch->filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
  }
  // A file that cannot be opened gives "<missing>" and not empty bytes, so a comparison can tell
  // it from an empty file.
  QByteArray Read(const QString& name) {
    QFile f(scratch->filePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }

  // Called between a save and a load as well, so that the values found afterwards can only have
  // come from the file.
  static void ResetState() {
    ComPort = DeviceCount = SelectedDevice = AutoCount = 0;
    AppVersion.clear();
    AppDate.clear();
    Devices = {};
    AutoSteps = {};
  }

private slots:
  // QtTest calls init before each test function and each data row. Assigning the new folder
  // destroys the old QTemporaryDir, which removes its folder from the disk.
  void init() {
    scratch = std::make_unique<QTemporaryDir>();
    AppPath = scratch->path();
    ResetState();
  }

  void settingsRoundTripKeepsExactTexts() {
    ComPort = 3;
    DeviceCount = 12;
    SelectedDevice = 5;
    AppVersion = "1.0";
    AppDate = "24/07/2012";
    QVERIFY(!SaveSettings());
    QCOMPARE(Read("quorven.cfg"), QByteArray("3\r\n12\r\n5\r\n\"1.0\"\r\n\"24/07/2012\"\r\n"));
    ResetState();
    QVERIFY(!LoadSettings());
    QCOMPARE(ComPort, int16_t(3));
    QCOMPARE(DeviceCount, int16_t(12));
    QCOMPARE(SelectedDevice, int16_t(5));
    QCOMPARE(AppVersion, QString("1.0"));
    QCOMPARE(AppDate, QString("24/07/2012"));
  }

  void settingsItemsMayShareLinesWithBlanks() {
    // A comma or a line end separates items and blanks around them do not count. Words after a
    // closing quote are skipped, and whatever follows the fifth item has no effect.
    Write("quorven.cfg", "  7 , 2,1\n\"v 2\" ,  \"today\" trailing words\nignored");
    QVERIFY(!LoadSettings());
    QCOMPARE(ComPort, int16_t(7));
    QCOMPARE(DeviceCount, int16_t(2));
    QCOMPARE(SelectedDevice, int16_t(1));
    QCOMPARE(AppVersion, QString("v 2"));
    QCOMPARE(AppDate, QString("today"));
  }

  // A record is eight items: three texts, then Algorithm, Size, PageSize, Aux1 and Aux2. The rows
  // place the line ends differently, and all must give the same two devices.
  void catalogueLayouts_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("one record per line") << QByteArray(
        "\"A\",\"a2\",\"a3\",1,8192,0,7,8\r\n\"B\",\"b2\",\"b3\",20,256,8,0,-1\r\n");
    QTest::newRow("split over lines") << QByteArray(
        "\"A\",\"a2\"\n\"a3\",1\n8192\n0,7,8\n\"B\"\n\"b2\",\"b3\",20,256,8,0,-1");
    QTest::newRow("two records on one line") << QByteArray(
        "\"A\",\"a2\",\"a3\",1,8192,0,7,8,\"B\",\"b2\",\"b3\",20,256,8,0,-1");
    // The third record is cut short and has a word where a number belongs. The load still
    // succeeds, because it stops after the two records that DeviceCount asks for.
    QTest::newRow("more records than DeviceCount") << QByteArray(
        "\"A\",\"a2\",\"a3\",1,8192,0,7,8\r\n\"B\",\"b2\",\"b3\",20,256,8,0,-1\r\n\"C\",\"x\",\"y\",oops\r\n");
  }
  void catalogueLayouts() {
    QFETCH(QByteArray, content);
    Write("quorven.dev", content);
    // The number of records comes from DeviceCount and not from the file, so it must be set before
    // LoadCatalogue.
    DeviceCount = 2;
    QVERIFY(!LoadCatalogue());
    QCOMPARE(Devices[1].Name, QString("A"));
    QCOMPARE(Devices[1].Text3, QString("a3"));
    QCOMPARE(Devices[1].Size, 8192);
    QCOMPARE(Devices[1].Aux1, int16_t(7));
    QCOMPARE(Devices[2].Name, QString("B"));
    QCOMPARE(Devices[2].Algorithm, int16_t(20));
    QCOMPARE(Devices[2].PageSize, int16_t(8));
    QCOMPARE(Devices[2].Aux2, int16_t(-1));
    // Records are stored from index 1, so slot 0 stays empty, as does the slot after the last
    // record asked for.
    QCOMPARE(Devices[3].Name, QString());
    QCOMPARE(Devices[0].Name, QString());
  }

  void emptyCatalogueIsNotRead() {
    Write("quorven.dev", "");
    // With no records asked for, an empty file does not count as ending early.
    DeviceCount = 0;
    QVERIFY(!LoadCatalogue());
    QCOMPARE(Devices[1].Name, QString());
  }

  void autoSequenceRoundTrip() {
    AutoCount = 4;
    AutoSteps[1] = 1;
    AutoSteps[2] = 2;
    AutoSteps[3] = 3;
    AutoSteps[4] = 4;
    QVERIFY(!SaveAuto());
    QCOMPARE(Read("auto.cfg"), QByteArray("4\r\n1\r\n2\r\n3\r\n4\r\n"));
    AutoSteps = {};
    QVERIFY(!LoadAuto());
    QCOMPARE(AutoCount, int16_t(4));
    QCOMPARE(AutoSteps[4], int16_t(4));
  }

  void emptyAutoSequenceLeavesStepsUntouched() {
    AutoSteps[1] = 5;
    AutoCount = 0;
    QVERIFY(!SaveAuto());
    QCOMPARE(Read("auto.cfg"), QByteArray("0\r\n"));
    // The 3 shows that the load really sets AutoCount to 0. With a count of 0 no step is read, so
    // the 5 in the first slot stays.
    AutoCount = 3;
    QVERIFY(!LoadAuto());
    QCOMPARE(AutoCount, int16_t(0));
    QCOMPARE(AutoSteps[1], int16_t(5));
  }

  // Every way a file can be unusable names the file and what is wrong, and
  // leaves the variables as they were.
  void unusableFiles_data() {
    // Empty content means that the file is not created at all. The problem column is a part of the
    // expected message, not the whole of it.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("problem");
    QTest::newRow("settings missing") << "quorven.cfg" << QByteArray() << "cannot be read";
    QTest::newRow("settings end early") << "quorven.cfg" << QByteArray("1\r\n2\r\n3\r\n\"1.0\"\r\n") << "ends before item 5 (AppDate)";
    QTest::newRow("port not a number") << "quorven.cfg" << QByteArray("x,2,3,\"a\",\"b\"") << "\"x\", not a whole decimal number";
    QTest::newRow("port with a fraction") << "quorven.cfg" << QByteArray("1.5,2,3,\"a\",\"b\"") << "not a whole decimal number";
    QTest::newRow("port quoted") << "quorven.cfg" << QByteArray("\"1\",2,3,\"a\",\"b\"") << "not a whole decimal number";
    QTest::newRow("port 17") << "quorven.cfg" << QByteArray("17,2,3,\"a\",\"b\"") << "ComPort) is 17, outside 1 to 16";
    QTest::newRow("51 devices") << "quorven.cfg" << QByteArray("1,51,3,\"a\",\"b\"") << "DeviceCount) is 51, outside 0 to 50";
    QTest::newRow("device -1") << "quorven.cfg" << QByteArray("1,5,-1,\"a\",\"b\"") << "SelectedDevice) is -1, outside 0 to 50";
    QTest::newRow("device 51") << "quorven.cfg" << QByteArray("1,5,51,\"a\",\"b\"") << "outside 0 to 50";
    // A text must close on the line it starts on; the quote on the next line does not end it.
    QTest::newRow("text without closing quote") << "quorven.cfg" << QByteArray("1,5,1,\"a\n\"b\"") << "no closing quote";
    QTest::newRow("catalogue missing") << "quorven.dev" << QByteArray() << "cannot be read";
    // Items are counted through the whole file: eight for record 1, and Size is the fifth of its
    // record, so 8 + 5 = 13.
    QTest::newRow("catalogue ends early") << "quorven.dev" << QByteArray("\"A\",\"\",\"\",1,8192,0,0,0\r\n\"B\",\"\",\"\",1") << "ends before item 13 (record 2 Size)";
    QTest::newRow("size not a number") << "quorven.dev" << QByteArray("\"A\",\"\",\"\",1,big,0,0,0\r\n") << "Line 1: item 5 (record 1 Size)";
    // Algorithm is a 16-bit number, and 40000 is above its highest value, 32767.
    QTest::newRow("algorithm too wide") << "quorven.dev" << QByteArray("\"A\",\"\",\"\",40000,1,0,0,0\r\n") << "outside -32768 to 32767";
    QTest::newRow("auto missing") << "auto.cfg" << QByteArray() << "cannot be read";
    QTest::newRow("21 steps") << "auto.cfg" << QByteArray("21\r\n") << "AutoCount) is 21, outside 0 to 20";
    // The count is item 1, so step 3 is item 4.
    QTest::newRow("steps end early") << "auto.cfg" << QByteArray("3\r\n1\r\n2\r\n") << "ends before item 4 (step 3)";
  }
  void unusableFiles() {
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, problem);
    if (!content.isEmpty()) Write(file, content);
    DeviceCount = 1;
    // The row with a second record needs a count of 2, or the load would stop after the good first
    // record and find no problem.
    if (file == "quorven.dev" && content.contains("\"B\"")) DeviceCount = 2;
    const auto before = std::make_tuple(ComPort, DeviceCount, SelectedDevice, AutoCount);
    MaybeProblem found;
    if (file == "quorven.cfg") found = LoadSettings();
    if (file == "quorven.dev") found = LoadCatalogue();
    if (file == "auto.cfg") found = LoadAuto();
    QVERIFY2(found, "no problem");
    QCOMPARE(found->path, AppFile(file));
    QVERIFY2(found->text.contains(problem), qPrintable(found->text));
    QVERIFY(before == std::make_tuple(ComPort, DeviceCount, SelectedDevice, AutoCount));
    // This holds even where record 1 reads well and record 2 is cut short: no device is stored
    // until the whole catalogue has been read.
    QCOMPARE(Devices[1].Name, QString());
    QFile::remove(scratch->filePath(file));
  }

  void saveReplacesWholeFileEvenWhenShorter() {
    // The old file is far longer than the six bytes saved over it, so any remainder of it would
    // show in the comparison.
    Write("auto.cfg", QByteArray(500, '9'));
    AutoCount = 1;
    AutoSteps[1] = 2;
    QVERIFY(!SaveAuto());
    QCOMPARE(Read("auto.cfg"), QByteArray("1\r\n2\r\n"));
    // The file itself must be the only one left in the folder, with no temporary beside it.
    QCOMPARE(QDir(scratch->path()).entryList(QDir::Files), QStringList{"auto.cfg"});
  }

  void saveThatCannotReplaceTheFileFailsAndLeavesNoTemporary() {
    // A folder where the file should be cannot be replaced, even by root.
    QVERIFY(QDir(scratch->path()).mkdir("quorven.cfg"));
    ComPort = 1;
    QVERIFY(SaveSettings());
    QVERIFY(QFileInfo(scratch->filePath("quorven.cfg")).isDir());
    QCOMPARE(QDir(scratch->path()).entryList(QDir::Files), QStringList());
    QDir(scratch->path()).rmdir("quorven.cfg");
  }

  void fileNamesUseThePlatformSeparator() {
    // AppFile only puts a name together, so the folder need not exist.
    AppPath = "/opt/quorven";
    QCOMPARE(AppFile("auto.cfg"), QDir::toNativeSeparators("/opt/quorven/auto.cfg"));
  }
};

QTEST_GUILESS_MAIN(SettingsFilesTest)
#include "tst_settings_files.moc"

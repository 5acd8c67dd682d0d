/*
 * Tests RecentFiles at three levels: as a list built by Add and Remove, as text through Content
 * and FromContent, and as a file through SaveRecentFiles and LoadRecentFiles. Added supplies the
 * starting list for most tests, adding paths in the order given, so the last one ends up in front.
 * The text form holds the folder, a count, the files and an optional last item, and the reading
 * tests feed FromContent both its own output and damaged text. Only the last test touches the
 * disk, in a scratch folder reached through the global AppPath.
 */
#include <QtTest/QtTest>

#include "app/RecentFiles.h"
#include "app/modFunc.h"
#include "tests/support/ScratchAppFolder.h"

using namespace modFunc;

// The recent-files list on its own: its order, its limit, one entry per
// file, and its own file beside the settings.
class RecentFilesTest : public QObject {
  Q_OBJECT

  static RecentFiles Added(const QStringList& paths) {
    RecentFiles recent;
    for (const QString& path : paths) recent.Add(path);
    return recent;
  }

private slots:
  void add_data() {
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("most recent first") << QStringList{"/d/a.hex", "/d/b.bin"} << QStringList{"/d/b.bin", "/d/a.hex"};
    QTest::newRow("again moves it to the front")
        << QStringList{"/d/a.hex", "/d/b.bin", "/d/c.hex", "/d/a.hex"} << QStringList{"/d/a.hex", "/d/c.hex", "/d/b.bin"};
    QTest::newRow("the same file spelt another way") << QStringList{"/d/a.hex", "/d/x/../a.hex", "/d//./a.hex"}
                                                     << QStringList{"/d/a.hex"};
    // Seven names go in and five stay: "/6" pushes out "/1" and "/7" pushes out "/2".
    QTest::newRow("five at most, the oldest goes")
        << QStringList{"/1", "/2", "/3", "/4", "/5", "/6", "/7"} << QStringList{"/7", "/6", "/5", "/4", "/3"};
    // Names are stored between double quotes, one to a line, so a name with a quote or a line
    // break in it is left out, as is an empty one. The good entry before them stays.
    QTest::newRow("a name the file cannot hold")
        << QStringList{"/d/a.hex", "/d/say \"hi\".hex", "/d/two\nlines.hex", ""} << QStringList{"/d/a.hex"};
  }
  void add() {
    QFETCH(QStringList, added);
    QFETCH(QStringList, files);
    QCOMPARE(Added(added).Files(), files);
  }

  void remove() {
    RecentFiles recent = Added({"/d/a.hex", "/d/b.hex", "/d/c.hex"});
    // Remove compares cleaned paths, so "/d/./b.hex" takes out "/d/b.hex". A path that is not in
    // the list changes nothing.
    recent.Remove("/d/./b.hex");
    recent.Remove("/d/never.hex");
    QCOMPARE(recent.Files(), (QStringList{"/d/c.hex", "/d/a.hex"}));
  }

  void folder() {
    RecentFiles recent;
    QCOMPARE(recent.Folder(), QString());
    recent.SetFolderOf("/data/chips/27c64.hex");
    QCOMPARE(recent.Folder(), QString("/data/chips"));
    recent.SetFolderOf("/data/chips/../out/dump.bin");
    QCOMPARE(recent.Folder(), QString("/data/out"));
  }

  void content() {
    RecentFiles recent = Added({"/data/a.bin", "/data/b.hex"});
    recent.SetFolderOf("/data/a.bin");
    // The folder comes first, then the count, then the files with the newest first; texts are
    // quoted, the count is bare, and each item ends in CR LF.
    QCOMPARE(recent.Content(), QByteArray("\"/data\"\r\n2\r\n\"/data/b.hex\"\r\n\"/data/a.bin\"\r\n"));
  }

  // The choice is one item after the files, there only when it is on: a
  // file without it reads as off, and a reader that stops after the files
  // finds everything as it was.
  void skipBlankBlocks() {
    RecentFiles recent = Added({"/data/a.bin"});
    recent.SetFolderOf("/data/a.bin");
    const QByteArray off = recent.Content();
    QVERIFY(!RecentFiles::FromContent(off).SkipBlankBlocks());
    recent.SetSkipBlankBlocks(true);
    QCOMPARE(recent.Content(), off + "1\r\n");
    const RecentFiles back = RecentFiles::FromContent(recent.Content());
    QVERIFY(back.SkipBlankBlocks());
    QCOMPARE(back.Files(), recent.Files());
    QCOMPARE(back.Folder(), QString("/data"));
    // Only 1 turns the choice on; another number in its place, here 7, reads as off.
    QVERIFY(!RecentFiles::FromContent(off + "7\r\n").SkipBlankBlocks());
  }

  void readsBack() {
    // The quotes keep the comma in the first name from ending the item, and letters outside ASCII
    // must survive the way to bytes and back.
    RecentFiles recent = Added({"/d/Grüße, 1.hex", "/d/файл.bin", "/d/a&b.hex"});
    recent.SetFolderOf("/d/файл.bin");
    const RecentFiles back = RecentFiles::FromContent(recent.Content());
    QCOMPARE(back.Files(), recent.Files());
    QCOMPARE(back.Folder(), QString("/d"));
  }

  void readsWhatReadsWell_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("empty") << QByteArray() << QString() << QStringList{};
    // The count promises three files and one follows: what was read before the end is kept.
    QTest::newRow("ends early") << QByteArray("\"/d\"\r\n3\r\n\"/d/a.hex\"\r\n") << "/d" << QStringList{"/d/a.hex"};
    // A count over the limit gives no files at all, even though a good name follows it, but the
    // folder read before it stays.
    QTest::newRow("count above five") << QByteArray("\"/d\"\r\n6\r\n\"/d/a.hex\"\r\n") << "/d" << QStringList{};
    QTest::newRow("count not a number") << QByteArray("\"/d\"\r\nmany\r\n") << "/d" << QStringList{};
    QTest::newRow("the same file twice") << QByteArray("\"\"\r\n2\r\n\"/d/a.hex\"\r\n\"/d/./a.hex\"\r\n") << ""
                                         << QStringList{"/d/a.hex"};
  }
  void readsWhatReadsWell() {
    QFETCH(QByteArray, content);
    QFETCH(QString, folder);
    QFETCH(QStringList, files);
    const RecentFiles recent = RecentFiles::FromContent(content);
    QCOMPARE(recent.Folder(), folder);
    QCOMPARE(recent.Files(), files);
  }

  void keptInItsOwnFile() {
    ScratchAppFolder scratch;
    QVERIFY(scratch.CopyInstallationData());
    QFile settings(scratch.FilePath("quorven.cfg"));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QByteArray settingsBefore = settings.readAll();
    settings.close();

    QCOMPARE(LoadRecentFiles().Files(), QStringList{});
    RecentFiles recent = Added({scratch.FilePath("a.hex"), scratch.FilePath("b.bin")});
    recent.SetFolderOf(scratch.FilePath("a.hex"));
    // A result that tests false means the save met no problem.
    QVERIFY(!SaveRecentFiles(recent));
    QVERIFY(QFileInfo::exists(scratch.FilePath("recent.cfg")));
    const RecentFiles back = LoadRecentFiles();
    QCOMPARE(back.Files(), recent.Files());
    QCOMPARE(back.Folder(), QFileInfo(scratch.Path()).absoluteFilePath());

    // Saving the list must leave the settings file byte for byte as it was.
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QCOMPARE(settings.readAll(), settingsBefore);
    // AppPath belongs to the whole process, so it must not go on naming the scratch folder.
    AppPath.clear();
  }
};

QTEST_GUILESS_MAIN(RecentFilesTest)
#include "tst_recent_files.moc"

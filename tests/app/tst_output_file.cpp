/*
 * Tries OutputFault, which tells whether a path can take a save, and ReplaceFile, which does the
 * save, on regular files, a symbolic link, a device, a pipe and paths that must be refused. Both
 * give an empty result when nothing is wrong, hence the negated checks. The files made here live
 * in one temporary directory that the tests share, so each test uses names of its own.
 */
#include <QtTest/QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "app/FileKind.h"
#include "app/OutputFile.h"

namespace {

// An unreadable file gives a marker text instead of empty bytes, so it cannot pass for an empty
// file in a comparison.
QByteArray Content(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

}  // namespace

// Whatever a name points at, a save leaves it what it was: a file gets the
// new content, a device or pipe is written straight, a folder is refused.
class OutputFileTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir;

  QString Path(const QString& name) const { return dir.filePath(name); }

private slots:
  void replacesARegularFileOrMakesANewOne_data() {
    QTest::addColumn<QByteArray>("before");  // empty: no such file
    QTest::newRow("new name") << QByteArray();
    // The old content is far longer than the three new bytes, so a tail left behind would show.
    QTest::newRow("longer file") << QByteArray(4096, 'x');
  }
  void replacesARegularFileOrMakesANewOne() {
    QFETCH(QByteArray, before);
    // The old length is part of the name, giving out-0.bin and out-4096.bin, so the new-name row
    // cannot meet the other row's file.
    const QString path = Path(QString("out-%1.bin").arg(before.size()));
    if (!before.isEmpty()) {
      // Leaving this block closes the file, which flushes the old content before the save.
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(before);
    }
    QVERIFY(!OutputFault(path));
    QVERIFY(!ReplaceFile(path, "new"));
    QCOMPARE(Content(path), QByteArray("new"));
    QCOMPARE(KindOfFile(path), FileKind::Regular);
  }

  void writesThroughASymbolicLink() {
    const QString target = Path("target.bin");
    const QString link = Path("link.bin");
    QVERIFY(!ReplaceFile(target, "old"));
    QVERIFY(QFile::link(target, link));
    QVERIFY(!ReplaceFile(link, "new"));
    // A save that renamed a new file over the link would turn it into a regular file and leave the
    // target at "old".
    QCOMPARE(QFileInfo(link).isSymLink(), true);
    QCOMPARE(Content(target), QByteArray("new"));
  }

  void writesADeviceStraight() {
    const QString node = Path("mynull");
    if (mknod(QFile::encodeName(node).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
      QSKIP("making a device node needs root");
    QVERIFY(!OutputFault(node));
    QVERIFY(!ReplaceFile(node, QByteArray(8192, '\0')));
    // A new file put in the node's place would show up here as a regular one.
    QCOMPARE(KindOfFile(node), FileKind::CharacterDevice);
  }

  void writesAPipeStraight() {
    const QString fifo = Path("pipe");
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A reader first, or opening it for writing would wait for one.
    const int reader = open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    QVERIFY(!OutputFault(fifo));
    // These 16 bytes fit in the pipe's buffer, so the write can finish before anything is read.
    QVERIFY(!ReplaceFile(fifo, "through the pipe"));
    // The zeros after the text end the string when it is turned into a QByteArray below.
    char got[32] = {};
    QCOMPARE(read(reader, got, sizeof got), qsizetype(16));
    close(reader);
    QCOMPARE(QByteArray(got), QByteArray("through the pipe"));
    QCOMPARE(KindOfFile(fifo), FileKind::Fifo);
  }

  void refusesWhatCannotTakeTheFile_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("fault");
    QTest::newRow("a folder") << dir.path() << "This is a folder";
    QTest::newRow("a folder that is not there") << dir.filePath("none/chip.bin") << "does not exist";
    // Not even root makes a file here.
    QTest::newRow("a folder that takes no file") << "/proc/quorven-chip.bin" << "does not accept a new file";
  }
  void refusesWhatCannotTakeTheFile() {
    QFETCH(QString, path);
    QFETCH(QString, fault);
    const auto found = OutputFault(path);
    QVERIFY(found);
    QVERIFY2(found->text.contains(fault), qPrintable(found->text));
    // The save must refuse by itself and name the path, even when nobody has asked OutputFault
    // first.
    const auto refused = ReplaceFile(path, "x");
    QVERIFY2(refused, "written");
    QCOMPARE(refused->path, path);
    // This holds for a folder as well as for a missing path, so it fits each row.
    QVERIFY(!QFileInfo(path).isFile());
  }
};

QTEST_GUILESS_MAIN(OutputFileTest)
#include "tst_output_file.moc"

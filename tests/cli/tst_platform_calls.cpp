#include <QProcess>
#include <QSerialPort>
#include <QThread>
#include <QtTest/QtTest>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/FileKind.h"
#include "app/FileLock.h"
#include "app/ProcessGroup.h"
#include "app/StandardStreams.h"
#include "app/StopSignals.h"
#include "link/PortDriver.h"

namespace {

// Puts fd in place of a standard descriptor until the object goes.
class StandardDescriptorSwap {
public:
  StandardDescriptorSwap(int standard, int fd) : standard(standard), saved(dup(standard)) { dup2(fd, standard); }
  ~StandardDescriptorSwap() {
    dup2(saved, standard);
    close(saved);
  }
  StandardDescriptorSwap(const StandardDescriptorSwap&) = delete;
  StandardDescriptorSwap& operator=(const StandardDescriptorSwap&) = delete;

private:
  int standard;
  int saved;
};

sighandler_t Disposition(int number) {
  struct sigaction now {};
  sigaction(number, nullptr, &now);
  return now.sa_handler;
}

}  // namespace

// The calls only POSIX systems have, each behind its one seam, seen working
// here: what a name on disk is, a lock between processes, the stop signals,
// the terminal and standard input, a worker's process group, the port's driver.
class PlatformCallsTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir;

private slots:
  void kindOfFile_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("kind");
    const QString fifo = dir.filePath("pipe");
    QVERIFY(mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    const QString socketPath = dir.filePath("socket");
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, QFile::encodeName(socketPath).constData(), sizeof address.sun_path);
    QVERIFY(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
    close(s);
    QFile regular(dir.filePath("chip.bin"));
    QVERIFY(regular.open(QIODevice::WriteOnly));
    regular.close();
    QVERIFY(QFile::link(dir.path(), dir.filePath("to-folder")));
    QVERIFY(QFile::link(dir.filePath("gone"), dir.filePath("dangling")));
    QTest::newRow("regular file") << regular.fileName() << int(FileKind::Regular);
    QTest::newRow("folder") << dir.path() << int(FileKind::Folder);
    QTest::newRow("link to a folder") << dir.filePath("to-folder") << int(FileKind::Folder);
    QTest::newRow("device") << "/dev/null" << int(FileKind::CharacterDevice);
    QTest::newRow("pipe") << fifo << int(FileKind::Fifo);
    QTest::newRow("socket") << socketPath << int(FileKind::Socket);
    QTest::newRow("missing") << dir.filePath("none") << int(FileKind::Missing);
    QTest::newRow("dangling link") << dir.filePath("dangling") << int(FileKind::Missing);
  }
  void kindOfFile() {
    QFETCH(QString, path);
    QFETCH(int, kind);
    QCOMPARE(int(KindOfFile(path)), kind);
  }

  // Two names of one file are one identity, whether the file exists yet or not.
  void identityOfFile_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("same");
    QDir folder(dir.path());
    QVERIFY(folder.mkpath("ids/sub"));
    const QString file = dir.filePath("ids/file");
    QFile created(file);
    QVERIFY(created.open(QIODevice::WriteOnly));
    created.close();
    QVERIFY(QFile::link(file, dir.filePath("ids/link")));
    QVERIFY(link(QFile::encodeName(file).constData(), QFile::encodeName(dir.filePath("ids/hard")).constData()) == 0);
    QVERIFY(QFile::link(dir.filePath("ids/sub"), dir.filePath("ids/to-sub")));
    QVERIFY(QFile::link(dir.filePath("ids/new"), dir.filePath("ids/dangling")));
    QTest::newRow("a link") << file << dir.filePath("ids/link") << true;
    QTest::newRow("a hard link") << file << dir.filePath("ids/hard") << true;
    QTest::newRow("another spelling") << file << dir.path() + "/ids/sub/.././file" << true;
    QTest::newRow("a new name, spelt twice") << dir.filePath("ids/new") << dir.path() + "/ids/./new" << true;
    QTest::newRow("a new name through a linked folder") << dir.filePath("ids/to-sub/new") << dir.filePath("ids/sub/new")
                                                        << true;
    QTest::newRow("a link to a new name") << dir.filePath("ids/dangling") << dir.filePath("ids/new") << true;
    QTest::newRow("two new names") << dir.filePath("ids/new") << dir.filePath("ids/other") << false;
    QTest::newRow("a file and a new name") << file << dir.filePath("ids/file-new") << false;
    QTest::newRow("two files") << file << dir.filePath("ids/sub") << false;
  }
  void identityOfFile() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, same);
    QCOMPARE(IdentityOfFile(first) == IdentityOfFile(second), same);
  }

  // A second holder waits until the first lets go, and then has it.
  void fileLockIsExclusiveUntilReleased() {
    const QString path = dir.filePath("serial.lock");
    auto first = std::make_unique<FileLock>();
    QVERIFY(!first->Lock(path));
    std::atomic<bool> taken{false};
    std::unique_ptr<QThread> second(QThread::create([&] {
      FileLock lock;
      if (!lock.Lock(path)) taken = true;
    }));
    second->start();
    QVERIFY(!second->wait(100));
    QVERIFY(!taken);
    first.reset();
    QVERIFY(second->wait(5000));
    QVERIFY(taken);
  }

  void fileLockThatCannotBeOpenedNamesItsPath() {
    const QString path = dir.filePath("no folder/serial.lock");
    FileLock lock;
    const auto problem = lock.Lock(path);
    QVERIFY(problem);
    QCOMPARE(problem->path, path);
    QVERIFY2(problem->text.startsWith("the lock cannot be opened: "), qPrintable(problem->text));
  }

  // Whatever name a file was opened by, one open of it holds the lock.
  void openFileLockHoldsAgainstEveryOtherOpen() {
    const QString path = dir.filePath("port");
    const QString other = dir.filePath("port-link");
    QFile first(path);
    QVERIFY(first.open(QIODevice::ReadWrite));
    QVERIFY(QFile::link(path, other));
    QFile second(other);
    QVERIFY(second.open(QIODevice::ReadWrite));
    QVERIFY(LockOpenFile(first.handle()));
    QVERIFY(!LockOpenFile(second.handle()));
    first.close();
    QVERIFY(LockOpenFile(second.handle()));
  }

  void mayReadAndWrite_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("may");
    QFile own(dir.filePath("own.bin"));
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.close();
    QTest::newRow("a file of its own") << own.fileName() << true;
    QTest::newRow("missing") << dir.filePath("none") << false;
    // The superuser may write whatever the mode says.
    if (geteuid() != 0) {
      QFile readOnly(dir.filePath("read-only.bin"));
      QVERIFY(readOnly.open(QIODevice::WriteOnly));
      readOnly.close();
      QVERIFY(readOnly.setPermissions(QFileDevice::ReadOwner));
      QTest::newRow("read only") << readOnly.fileName() << false;
    }
  }
  void mayReadAndWrite() {
    QFETCH(QString, path);
    QFETCH(bool, may);
    QCOMPARE(MayReadAndWrite(path), may);
  }

  // What the system holds for a descriptor before anyone reads it.
  void bytesQueuedInSystem() {
    int ends[2];
    QCOMPARE(pipe(ends), 0);
    QCOMPARE(modFunc::BytesQueuedInSystem(ends[0]), qint64(0));
    QCOMPARE(write(ends[1], "\x01\x02\x03\x04\x05", 5), ssize_t(5));
    QCOMPARE(modFunc::BytesQueuedInSystem(ends[0]), qint64(5));
    close(ends[0]);
    close(ends[1]);
    QCOMPARE(modFunc::BytesQueuedInSystem(-1), qint64(0));
    QSerialPort closed;
    QCOMPARE(modFunc::BytesQueuedInSystem(closed), qint64(0));
  }

  void stopSignalRunsTheHandlerFromTheLoop_data() {
    QTest::addColumn<int>("number");
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
  }
  void stopSignalRunsTheHandlerFromTheLoop() {
    QFETCH(int, number);
    {
      StopSignals stop;
      int stops = 0;
      stop.SetHandler([&] { ++stops; });
      QVERIFY(!stop.Interrupted());
      QCOMPARE(raise(number), 0);
      // The handler itself only wrote into the pipe.
      QCOMPARE(stops, 0);
      QTRY_COMPARE(stops, 1);
      QVERIFY(stop.Interrupted());
      QVERIFY(Disposition(SIGPIPE) == SIG_IGN);
    }
    QVERIFY(Disposition(number) == SIG_DFL);
  }

  void terminalIsTold_data() {
    QTest::addColumn<int>("standard");
    QTest::addColumn<bool>("pty");
    QTest::newRow("input from a pipe") << STDIN_FILENO << false;
    QTest::newRow("input from a terminal") << STDIN_FILENO << true;
    QTest::newRow("errors into a pipe") << STDERR_FILENO << false;
    QTest::newRow("errors onto a terminal") << STDERR_FILENO << true;
  }
  void terminalIsTold() {
    QFETCH(int, standard);
    QFETCH(bool, pty);
    int ends[2] = {-1, -1};
    if (pty) {
      ends[0] = posix_openpt(O_RDWR | O_NOCTTY);
      QVERIFY(ends[0] >= 0 && grantpt(ends[0]) == 0 && unlockpt(ends[0]) == 0);
      ends[1] = open(ptsname(ends[0]), O_RDWR | O_NOCTTY);
    } else {
      QCOMPARE(pipe(ends), 0);
    }
    QVERIFY(ends[1] >= 0);
    bool terminal = false;
    {
      const StandardDescriptorSwap swap(standard, standard == STDIN_FILENO && !pty ? ends[0] : ends[1]);
      terminal = standard == STDIN_FILENO ? StandardInputIsTerminal() : StandardErrorIsTerminal();
    }
    close(ends[0]);
    close(ends[1]);
    QCOMPARE(terminal, pty);
  }

  // Typed ahead: what a terminal holds is thrown away, a pipe's lines stay.
  void terminalInputIsDiscarded_data() {
    QTest::addColumn<bool>("pty");
    QTest::addColumn<QByteArray>("read");
    QTest::newRow("terminal") << true << QByteArray("late\n");
    QTest::newRow("pipe") << false << QByteArray("early\nlate\n");
  }
  void terminalInputIsDiscarded() {
    QFETCH(bool, pty);
    QFETCH(QByteArray, read);
    // ends[0] is read as standard input, ends[1] typed into.
    int ends[2] = {-1, -1};
    if (pty) {
      ends[1] = posix_openpt(O_RDWR | O_NOCTTY);
      QVERIFY(ends[1] >= 0 && grantpt(ends[1]) == 0 && unlockpt(ends[1]) == 0);
      ends[0] = open(ptsname(ends[1]), O_RDWR | O_NOCTTY);
    } else {
      QCOMPARE(pipe(ends), 0);
    }
    QVERIFY(ends[0] >= 0);
    QByteArray got;
    {
      const StandardDescriptorSwap swap(STDIN_FILENO, ends[0]);
      QCOMPARE(write(ends[1], "early\n", 6), ssize_t(6));
      DiscardTerminalInput();
      QCOMPARE(write(ends[1], "late\n", 5), ssize_t(5));
      char bytes[64];
      while (!got.endsWith("late\n")) {
        const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (n <= 0) break;
        got.append(bytes, n);
      }
    }
    close(ends[0]);
    close(ends[1]);
    QCOMPARE(got, read);
  }

  void standardInputArrivesThenEndsOnce() {
    int ends[2];
    QCOMPARE(pipe(ends), 0);
    const StandardDescriptorSwap swap(STDIN_FILENO, ends[0]);
    close(ends[0]);
    QByteArray got;
    int endings = 0;
    const StandardInputWatch watch([&](const QByteArray& bytes) { got += bytes; }, [&] { ++endings; });
    QCOMPARE(write(ends[1], "yes\nno", 6), ssize_t(6));
    QTRY_COMPARE(got, QByteArray("yes\nno"));
    QCOMPARE(endings, 0);
    close(ends[1]);
    QTRY_COMPARE(endings, 1);
    QTest::qWait(20);
    QCOMPARE(endings, 1);
  }

  // A worker in a group of its own is stopped by the one SIGINT passed on.
  void workerProcessGroup_data() {
    QTest::addColumn<bool>("own");
    QTest::newRow("own group") << true;
    QTest::newRow("parent's group") << false;
  }
  void workerProcessGroup() {
    QFETCH(bool, own);
    QProcess worker;
    if (own) StartAsWorker(worker);
    worker.start("sleep", {"30"});
    QVERIFY(worker.waitForStarted());
    const pid_t pid = pid_t(worker.processId());
    QCOMPARE(getpgid(pid) == pid, own);
    QCOMPARE(getpgid(pid) == getpgrp(), !own);
    InterruptProcess(worker);
    QVERIFY(worker.waitForFinished(5000));
    QCOMPARE(worker.exitStatus(), QProcess::CrashExit);
  }
};

QTEST_GUILESS_MAIN(PlatformCallsTest)
#include "tst_platform_calls.moc"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QtTest>
#include <csignal>
#include <functional>
#include <utime.h>

// The installation as a user meets it: a staged install under a prefix of
// its own, and its launcher started with a fresh home folder.

namespace {

const QStringList ShippedFiles = {"quorven.cfg", "quorven.dev", "auto.cfg", "quorven help.rtf"};
const QString IdentifyLine = QStringLiteral("00 00 00 01 49");
const QString Usage = QStringLiteral(
    "Usage: quorven [--demo] [FILE] | --station|--operator JOB [--port P ...] [--history FILE|URL] | --help | --version");

QByteArray Content(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

bool SetModified(const QString& path, const QDateTime& when) {
  const utimbuf times{when.toSecsSinceEpoch(), when.toSecsSinceEpoch()};
  return ::utime(QFile::encodeName(path).constData(), &times) == 0;
}

bool WaitUntil(const std::function<bool()>& condition, int ms = 20000) {
  QDeadlineTimer deadline(ms);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(50);
  }
  return true;
}

bool Alive(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) == 0; }

QString ExeOf(qint64 pid) { return QFileInfo(QString("/proc/%1/exe").arg(pid)).canonicalFilePath(); }

QList<qint64> ChildrenOf(qint64 parent) {
  QList<qint64> children;
  for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
    bool number = false;
    const qint64 pid = entry.toLongLong(&number);
    if (!number) continue;
    // "pid (name) state ppid ...": the name may hold anything, so read after its last ')'.
    const QByteArray stat = Content("/proc/" + entry + "/stat");
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 1 && fields[1].toLongLong() == parent) children.append(pid);
  }
  return children;
}

// The process among parent's children that runs the program at path.
qint64 ChildRunning(qint64 parent, const QString& path) {
  for (const qint64 pid : ChildrenOf(parent))
    if (ExeOf(pid) == path) return pid;
  return 0;
}

// An X server of its own on a free display, and the X tools run on it.
class VirtualDisplay {
public:
  VirtualDisplay() {
    server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    if (server.waitForStarted(5000) && WaitUntil([&] { return server.canReadLine(); }, 10000))
      name = ":" + QString::fromLatin1(server.readLine()).trimmed();
  }
  ~VirtualDisplay() {
    server.terminate();
    server.waitForFinished(5000);
  }
  QString Name() const { return name; }
  QString Run(const QString& tool, const QStringList& args) const {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", name);
    p.setProcessEnvironment(env);
    p.start(tool, args);
    return p.waitForFinished(5000) ? QString::fromLocal8Bit(p.readAllStandardOutput()) : QString();
  }

private:
  QProcess server;
  QString name;
};

}  // namespace

class InstallTest : public QObject {
  Q_OBJECT

  QTemporaryDir scratch;
  QString root;  // the prefix inside the staging folder

  QString Launcher() const { return root + "/bin/quorven"; }
  QString Program() const { return QFileInfo(root + "/libexec/quorven/quorven").canonicalFilePath(); }
  QString Unit() const { return QFileInfo(root + "/bin/quorven-sim").canonicalFilePath(); }
  QString Shipped(const QString& name) const { return root + "/share/quorven/" + name; }

  // The launcher with a home folder of its own and no real serial port in
  // reach: every COM number leads nowhere unless the launcher says otherwise.
  struct Run {
    QProcess process;
    QString home;
    QString folder;

    Run(const QString& scratchPath, const QString& name) : home(scratchPath + "/" + name) {
      QDir().mkpath(home);
      folder = home + "/.local/share/quorven";
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert("HOME", home);
      env.remove("XDG_DATA_HOME");
      env.insert("QT_QPA_PLATFORM", "offscreen");
      for (int n = 1; n <= 16; ++n) env.insert(QString("QUORVEN_COM%1").arg(n), home + "/no-such-port");
      process.setProcessEnvironment(env);
    }
    // A test that failed half-way leaves neither the launcher nor what it started.
    ~Run() {
      if (process.state() == QProcess::NotRunning) return;
      for (const qint64 child : ChildrenOf(Pid())) ::kill(pid_t(child), SIGKILL);
      process.kill();
      process.waitForFinished(5000);
    }
    void Set(const QString& name, const QString& value) {
      QProcessEnvironment env = process.processEnvironment();
      env.insert(name, value);
      process.setProcessEnvironment(env);
    }
    bool Start(const QString& launcher, const QStringList& args) {
      process.start(launcher, args);
      return process.waitForStarted(5000);
    }
    qint64 Pid() const { return process.processId(); }
    QString FramesLog() const { return folder + "/sim-frames.log"; }
    bool UnitHeardIdentify() const { return QString::fromLatin1(Content(FramesLog())).split('\n').contains(IdentifyLine); }
    // SIGTERM to pid, then the launcher's exit status, or -1 if it did not end.
    int Terminate(qint64 pid) {
      ::kill(pid_t(pid), SIGTERM);
      return process.waitForFinished(10000) ? process.exitCode() : -1;
    }
  };

  // Starts the demonstration and waits until the program has sent the unit
  // its identify frame (files read, splash over, detection under way)
  // through COM number port, which alone leads to the unit.
  void StartDemo(Run& run, int port, qint64& program, qint64& unit) {
    QFile::remove(run.FramesLog());
    QVERIFY(run.Start(Launcher(), {"--demo"}));
    QVERIFY2(WaitUntil([&] { return run.UnitHeardIdentify(); }), Content(run.FramesLog()).constData());
    program = ChildRunning(run.Pid(), Program());
    unit = ChildRunning(run.Pid(), Unit());
    QVERIFY2(program > 0 && unit > 0, "the program or the unit is not the launcher's child");
    const QByteArray link = QFile::encodeName(run.folder) + "/programmer.tty";
    QVERIFY(Content(QString("/proc/%1/environ").arg(program)).split('\0').contains(
        QByteArray("QUORVEN_COM") + QByteArray::number(port) + "=" + link));
  }

  // The launcher ends after pid got SIGTERM, and takes the unit with it.
  void EndDemo(Run& run, qint64 pid, qint64 unit) {
    QCOMPARE(run.Terminate(pid), 128 + SIGTERM);
    QVERIFY2(WaitUntil([&] { return !Alive(unit); }, 5000), "the simulated unit is still running");
    QVERIFY(!QFileInfo::exists(run.folder + "/programmer.tty"));
    QVERIFY(QFileInfo::exists(run.folder + "/sim-chip.bin"));
  }

private slots:
  void initTestCase() {
    QVERIFY(scratch.isValid());
    const QString stage = scratch.filePath("stage");
    root = stage + "/opt/quorven";
    QProcess install;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DESTDIR", stage);
    install.setProcessEnvironment(env);
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QUORVEN_CMAKE, {"--install", QUORVEN_BUILD_DIR, "--prefix", "/opt/quorven"});
    QVERIFY(install.waitForFinished(60000));
    QVERIFY2(install.exitCode() == 0, install.readAll().constData());
    QVERIFY(QFileInfo(Launcher()).isExecutable());
  }

  void usage_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::newRow("--help") << QStringList{"--help"} << 0;
    QTest::newRow("unknown option") << QStringList{"--verbose"} << 2;
    QTest::newRow("two files") << QStringList{"chip.hex", "other.hex"} << 2;
    QTest::newRow("an option after the file") << QStringList{"chip.hex", "--demo"} << 2;
    QTest::newRow("empty argument") << QStringList{""} << 2;
    QTest::newRow("two options") << QStringList{"--demo", "--help"} << 2;
    QTest::newRow("--version with more") << QStringList{"--version", "chip.hex"} << 2;
    QTest::newRow("--station without its job") << QStringList{"--station"} << 2;
    QTest::newRow("--operator with an option for its job") << QStringList{"--operator", "--port", "/dev/x"} << 2;
  }

  void usage() {
    QFETCH(QStringList, args);
    QFETCH(int, status);
    Run run(scratch.path(), QTest::currentDataTag());
    QVERIFY(run.Start(Launcher(), args));
    QVERIFY(run.process.waitForFinished(10000));
    QCOMPARE(run.process.exitCode(), status);
    const QString out = run.process.readAllStandardOutput();
    const QString err = run.process.readAllStandardError();
    if (status == 0) {
      QVERIFY(out.startsWith(Usage));
      QVERIFY(out.contains(run.folder));
      QVERIFY(out.contains("--demo"));
      // The shipped files' folder as it is, not as a way through bin/.
      QVERIFY2(out.contains(QFileInfo(Shipped({})).canonicalFilePath() + " first"), qPrintable(out));
      QVERIFY2(!out.contains("/../"), qPrintable(out));
    } else {
      QCOMPARE(out, QString());
      QCOMPARE(err.trimmed(), Usage);
    }
    // Neither help nor a mistake starts anything or makes the folder.
    QVERIFY(!QFileInfo::exists(run.folder));
  }

  // Both print one line and start nothing, with or without a display.
  void versions_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("line");
    QTest::newRow("launcher") << "bin/quorven" << "quorven " QUORVEN_VERSION;
    QTest::newRow("window program") << "libexec/quorven/quorven" << "quorven " QUORVEN_VERSION;
    QTest::newRow("simulated unit") << "bin/quorven-sim" << "quorven-sim " QUORVEN_VERSION;
  }
  void versions() {
    QFETCH(QString, program);
    QFETCH(QString, line);
    Run run(scratch.path(), QTest::currentDataTag());
    QProcessEnvironment env = run.process.processEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    run.process.setProcessEnvironment(env);
    QVERIFY(run.Start(root + "/" + program, {"--version"}));
    QVERIFY(run.process.waitForFinished(10000));
    QCOMPARE(run.process.exitCode(), 0);
    QCOMPARE(QString::fromLocal8Bit(run.process.readAllStandardOutput()), line + "\n");
    QCOMPARE(run.process.readAllStandardError(), QByteArray());
    QVERIFY(!QFileInfo::exists(run.folder));
  }

  // Without a display the window program says so in one line, instead of
  // the toolkit's abort.
  void withoutADisplay() {
    Run run(scratch.path(), "no display");
    QProcessEnvironment env = run.process.processEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    run.process.setProcessEnvironment(env);
    QVERIFY(run.Start(Launcher(), {}));
    QVERIFY(run.process.waitForFinished(10000));
    QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.process.exitCode(), 1);
    const QStringList lines = QString::fromLocal8Bit(run.process.readAllStandardError()).split('\n',
        Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines[0].startsWith("quorven: no display found"), qPrintable(lines[0]));
  }

  // A file given to the launcher reaches the program by its full name, as
  // the program starts in another folder; with --demo as well.
  void fileIsPassedOn_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expected");  // @: the folder the launcher was started in
    QTest::newRow("relative") << QStringList{"chip.hex"} << "@/chip.hex";
    QTest::newRow("absolute") << QStringList{"/data/chip file.s19"} << "/data/chip file.s19";
    QTest::newRow("with --demo") << QStringList{"--demo", "sub/chip.hex"} << "@/sub/chip.hex";
  }
  void fileIsPassedOn() {
    QFETCH(QStringList, args);
    QFETCH(QString, expected);
    Run run(scratch.path(), QTest::currentDataTag());
    run.process.setWorkingDirectory(run.home);
    QVERIFY(run.Start(Launcher(), args));
    qint64 program = 0;
    QVERIFY(WaitUntil([&] {
      program = ExeOf(run.Pid()) == Program() ? run.Pid() : ChildRunning(run.Pid(), Program());
      return program > 0;
    }));
    const QList<QByteArray> argv = Content(QString("/proc/%1/cmdline").arg(program)).split('\0');
    QCOMPARE(argv.value(1), QFile::encodeName(expected.replace("@", QFileInfo(run.home).canonicalFilePath())));
    // Ended as a user would; the launcher takes the unit of a demo with it.
    QVERIFY(run.Terminate(program) != -1);
  }

  void firstStartSeedsTheFolder_data() {
    QTest::addColumn<QString>("xdgDataHome");  // "-": not set; a relative one counts as not set
    QTest::addColumn<QString>("folder");       // below the home folder
    QTest::newRow("default") << "-" << ".local/share/quorven";
    QTest::newRow("XDG_DATA_HOME") << "@/data" << "data/quorven";
    QTest::newRow("empty XDG_DATA_HOME") << "" << ".local/share/quorven";
    QTest::newRow("relative XDG_DATA_HOME") << "data" << ".local/share/quorven";
  }

  void firstStartSeedsTheFolder() {
    QFETCH(QString, xdgDataHome);
    QFETCH(QString, folder);
    Run run(scratch.path(), QTest::currentDataTag());
    if (xdgDataHome != "-") run.Set("XDG_DATA_HOME", xdgDataHome.replace("@", run.home));
    folder = run.home + "/" + folder;
    QVERIFY(run.Start(Launcher(), {}));
    // The launcher becomes the program, in the user's folder.
    QVERIFY2(WaitUntil([&] { return ExeOf(run.Pid()) == Program(); }), qPrintable(ExeOf(run.Pid())));
    QCOMPARE(QFileInfo(QString("/proc/%1/cwd").arg(run.Pid())).canonicalFilePath(), folder);
    for (const QString& name : ShippedFiles) QCOMPARE(Content(folder + "/" + name), Content(Shipped(name)));
    QStringList expected = ShippedFiles;
    expected.sort();
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    QVERIFY(Alive(run.Pid()));
    run.Terminate(run.Pid());
  }

  void demoDetectsTheUnitItStarted_data() {
    QTest::addColumn<bool>("stopLauncher");
    QTest::newRow("program ends") << false;
    QTest::newRow("launcher stopped") << true;
  }

  void demoDetectsTheUnitItStarted() {
    QFETCH(bool, stopLauncher);
    Run run(scratch.path(), QTest::currentDataTag());
    qint64 program = 0, unit = 0;
    // The shipped settings name COM1.
    StartDemo(run, 1, program, unit);
    if (QTest::currentTestFailed()) return;
    EndDemo(run, stopLauncher ? run.Pid() : program, unit);
  }

  void secondStartKeepsTheUsersFiles_data() {
    QTest::addColumn<bool>("helpIsNewer");
    QTest::newRow("older help replaced") << false;
    QTest::newRow("newer help kept") << true;
  }

  void secondStartKeepsTheUsersFiles() {
    QFETCH(bool, helpIsNewer);
    Run run(scratch.path(), QTest::currentDataTag());
    qint64 program = 0, unit = 0;
    StartDemo(run, 1, program, unit);
    if (QTest::currentTestFailed()) return;
    EndDemo(run, program, unit);

    // The user's own port, catalogue and Auto sequence, and an edited help file.
    const QMap<QString, QByteArray> mine = {
        {"quorven.cfg", "3\r\n17\r\n5\r\n\"1.0\"\r\n\"18/12/2026\"\r\n"},
        {"quorven.dev", Content(Shipped("quorven.dev")) + "\r\n"},
        {"auto.cfg", "1\r\n0\r\n"},
        {"quorven help.rtf", "{\\rtf1 mine}"}};
    for (auto it = mine.begin(); it != mine.end(); ++it) QVERIFY(Write(run.folder + "/" + it.key(), it.value()));
    const QDateTime shippedTime = QFileInfo(Shipped("quorven help.rtf")).lastModified();
    QVERIFY(SetModified(run.folder + "/quorven help.rtf", shippedTime.addSecs(helpIsNewer ? 60 : -60)));

    // Only COM3 reaches the unit now, so its identify frame shows the program read the user's settings.
    StartDemo(run, 3, program, unit);
    if (QTest::currentTestFailed()) return;
    EndDemo(run, program, unit);
    for (const char* name : {"quorven.cfg", "quorven.dev", "auto.cfg"})
      QCOMPARE(Content(run.folder + "/" + name), mine[name]);
    QCOMPARE(Content(run.folder + "/quorven help.rtf"),
             helpIsNewer ? mine["quorven help.rtf"] : Content(Shipped("quorven help.rtf")));
  }

  // On a real (virtual) display: the program's own message box over its
  // main window, whose title is as it always was, both with the program's
  // icon and the window class that the desktop entry names.
  void demoShowsDeviceFoundOnScreen() {
    VirtualDisplay display;
    QVERIFY2(!display.Name().isEmpty(), "no Xvfb (scripts/install-deps.sh installs it)");
    Run run(scratch.path(), QTest::currentTestFunction());
    run.Set("QT_QPA_PLATFORM", "xcb");
    run.Set("DISPLAY", display.Name());
    QVERIFY(run.Start(Launcher(), {"--demo"}));
    QMap<QString, QString> windows;  // title -> window id
    const QStringList titles = {"Device Found!", "QUORVEN ~ USB Programmer - Ver.1.0"};
    const bool shown = WaitUntil([&] {
      for (const QString& line : display.Run("xwininfo", {"-root", "-tree"}).split('\n'))
        for (const QString& title : titles)
          if (line.contains("\"" + title + "\": (")) windows[title] = line.trimmed().section(' ', 0, 0);
      return windows.size() == titles.size();
    });
    QVERIFY2(shown, qPrintable(display.Run("xwininfo", {"-root", "-tree"})));
    for (const QString& title : titles) {
      const QString properties = display.Run("xprop", {"-id", windows[title], "WM_CLASS", "_NET_WM_ICON"});
      QVERIFY2(properties.contains("WM_CLASS(STRING) = \"quorven\""), qPrintable(title + ": " + properties));
      QVERIFY2(properties.contains("Icon (16 x 16)") && properties.contains("Icon (128 x 128)"),
               qPrintable(title + ": " + properties.left(200)));
    }
    const qint64 unit = ChildRunning(run.Pid(), Unit());
    QVERIFY(unit > 0);
    EndDemo(run, run.Pid(), unit);
  }
};

QTEST_GUILESS_MAIN(InstallTest)
#include "tst_install.moc"

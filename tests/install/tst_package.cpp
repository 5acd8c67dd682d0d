/*
 * Builds the Debian package with cpack, then inspects it with dpkg-deb, zcat and lintian.
 * initTestCase runs first and fills the two things the tests share: the path of the package and a
 * map from each listed path to its permission string. The data-driven test compares that map with
 * the expected files, while the others read the control fields, the unpacked changelog or
 * lintian's report straight from the package. Qt Test runs no test function when initTestCase
 * fails, so the tests can rely on the package being there.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest/QtTest>

// The Debian package that make package builds, looked at as dpkg and
// lintian see it.

namespace {

// A status of -1 means no exit code was obtained, which keeps it apart from every code a program
// returns itself.
struct Result {
  int status = -1;
  QString out;
};

// Blocks until the program ends. Error output is merged into out, so a failing check can print one
// text with everything the tool said.
Result Run(const QString& program, const QStringList& args, const QString& folder = QString()) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  if (!folder.isEmpty()) p.setWorkingDirectory(folder);
  p.start(program, args);
  // Reached when the program cannot be started as well as after 120 seconds. Both give status -1
  // and empty text, whereas a crash gives -1 but keeps what was printed.
  if (!p.waitForFinished(120000)) return {};
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAll())};
}

}  // namespace

class PackageTest : public QObject {
  Q_OBJECT

  QTemporaryDir scratch;
  QString deb;
  // Filled once in initTestCase. Keys keep the leading "./" that dpkg-deb prints, so expected
  // paths must be written with it too.
  QMap<QString, QString> modes;  // path in the package -> "-rwxr-xr-x"

  // Asking dpkg-deb for a single field prints its value without the name; trimming removes the
  // final newline so that values compare exactly.
  QString Field(const QString& name) { return Run("dpkg-deb", {"-f", deb, name}).out.trimmed(); }

private slots:
  void initTestCase() {
    QVERIFY(scratch.isValid());
    // The -B option sends the package into the scratch folder, which goes away with the test
    // object, so an older package lying in the build folder cannot be picked up by mistake.
    const Result pack = Run(QUORVEN_CPACK, {"--config", QUORVEN_BUILD_DIR "/CPackConfig.cmake", "-B", scratch.path()},
                            QUORVEN_BUILD_DIR);
    QVERIFY2(pack.status == 0, qPrintable(pack.out));
    const QString arch = Run("dpkg", {"--print-architecture"}).out.trimmed();
    // The name has to match what cpack writes: version 1.0 on amd64 gives quorven_1.0_amd64.deb.
    // If it differs, the next check lists what the folder holds instead.
    deb = scratch.filePath(QString("quorven_%1_%2.deb").arg(QUORVEN_VERSION, arch));
    QVERIFY2(QFile::exists(deb), qPrintable(QDir(scratch.path()).entryList().join(' ')));

    const Result list = Run("dpkg-deb", {"--contents", deb});
    QCOMPARE(list.status, 0);
    // "-rwxr-xr-x root/root 3552 2026-12-18 19:16 ./usr/bin/quorven"
    static const QRegularExpression line(R"(^(\S+)\s+\S+\s+\d+\s+\S+\s+\S+\s+(.*)$)");
    for (const QString& entry : list.out.split('\n', Qt::SkipEmptyParts)) {
      const QRegularExpressionMatch m = line.match(entry);
      // Group 1 is the mode and group 2 the whole rest of the line after the time, so a name with
      // a space such as "quorven help.rtf" stays in one piece.
      if (m.hasMatch()) modes[m.captured(2)] = m.captured(1);
    }
  }

  void containsTheInstallation_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("mode");
    const QString id = QUORVEN_APP_ID;
    QTest::newRow("launcher") << "./usr/bin/quorven" << "-rwxr-xr-x";
    QTest::newRow("program") << "./usr/libexec/quorven/quorven" << "-rwxr-xr-x";
    QTest::newRow("simulated unit") << "./usr/bin/quorven-sim" << "-rwxr-xr-x";
    for (const char* name : {"quorven.cfg", "quorven.dev", "auto.cfg", "quorven help.rtf"})
      QTest::newRow(name) << QString("./usr/share/quorven/") + name << "-rw-r--r--";
    QTest::newRow("desktop entry") << "./usr/share/applications/" + id + ".desktop" << "-rw-r--r--";
    QTest::newRow("metainfo") << "./usr/share/metainfo/" + id + ".metainfo.xml" << "-rw-r--r--";
    QTest::newRow("file types") << "./usr/share/mime/packages/" + id + ".xml" << "-rw-r--r--";
    QTest::newRow("scalable icon") << "./usr/share/icons/hicolor/scalable/apps/" + id + ".svg" << "-rw-r--r--";
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
      QTest::newRow(qPrintable(QString("icon %1").arg(size)))
          << QString("./usr/share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(id) << "-rw-r--r--";
    QTest::newRow("manual page") << "./usr/share/man/man1/quorven.1.gz" << "-rw-r--r--";
    QTest::newRow("unit's manual page") << "./usr/share/man/man1/quorven-sim.1.gz" << "-rw-r--r--";
    QTest::newRow("copyright") << "./usr/share/doc/quorven/copyright" << "-rw-r--r--";
    QTest::newRow("changelog") << "./usr/share/doc/quorven/changelog.gz" << "-rw-r--r--";
    QTest::newRow("udev rules example") << "./usr/share/doc/quorven/examples/60-quorven.rules" << "-rw-r--r--";
    // The build passes these paths as one comma-separated string, and an empty string adds no
    // rows. The mode follows from the folder: a path with "/bin/" in it must be executable, any
    // other must be a plain readable file.
    for (const QString& path : QString(QUORVEN_CLI_FILES).split(',', Qt::SkipEmptyParts))
      QTest::newRow(qPrintable(path)) << path << (path.contains("/bin/") ? "-rwxr-xr-x" : "-rw-r--r--");
  }

  void containsTheInstallation() {
    QFETCH(QString, path);
    QFETCH(QString, mode);
    // Checked before the lookup below, because indexing a QMap with an absent key would insert an
    // empty mode. The failure text lists the paths that were found.
    QVERIFY2(modes.contains(path), qPrintable(QStringList(modes.keys()).join('\n')));
    QCOMPARE(modes[path], mode);
  }

  void controlData() {
    QCOMPARE(Field("Package"), QString("quorven"));
    QCOMPARE(Field("Version"), QString(QUORVEN_VERSION));
    QCOMPARE(Field("Architecture"), Run("dpkg", {"--print-architecture"}).out.trimmed());
    QVERIFY(!Field("Maintainer").isEmpty());
    QVERIFY(!Field("Description").isEmpty());
    QVERIFY2(Field("Description").contains("S-record"), qPrintable(Field("Description")));
    // Computed from the programs' libraries, so each comes with the version they need.
    const QString depends = Field("Depends");
    for (const char* library : {"libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6serialport6", "libc6", "libstdc++6"})
      QVERIFY2(depends.contains(QString(library) + " (>= "), qPrintable(depends));
  }

  void changelogNamesThisVersion() {
    const QString dir = scratch.filePath("root");
    QCOMPARE(Run("dpkg-deb", {"--extract", deb, dir}).status, 0);
    const Result changelog = Run("zcat", {dir + "/usr/share/doc/quorven/changelog.gz"});
    // Takes the first line up to its first semicolon: "quorven (1.0) unstable; urgency=low"
    // becomes "quorven (1.0) unstable".
    QCOMPARE(changelog.out.section('\n', 0, 0).section(';', 0, 0), QString("quorven (%1) unstable").arg(QUORVEN_VERSION));
  }

  void lintianFindsNoErrors() {
    const Result lintian = Run("lintian", {"--no-tag-display-limit", deb});
    // Run gives -1 when lintian could not be started, so that case gets its own message here.
    QVERIFY2(lintian.status >= 0, "lintian is missing (scripts/install-deps.sh installs it)");
    for (const QString& tag : lintian.out.split('\n', Qt::SkipEmptyParts))
      if (tag.startsWith("W: ")) qInfo("lintian %s", qPrintable(tag));
    // MultilineOption lets ^ match at the start of each line; without it only an error on the very
    // first line would be seen. Warnings are logged above and do not fail this check.
    QVERIFY2(!QRegularExpression("^E: ", QRegularExpression::MultilineOption).match(lintian.out).hasMatch(),
             qPrintable(lintian.out));
    QCOMPARE(lintian.status, 0);
  }
};

QTEST_GUILESS_MAIN(PackageTest)
#include "tst_package.moc"

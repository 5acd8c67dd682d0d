#include <QtTest/QtTest>

#include "app/StartArguments.h"

using namespace modFunc;

// The window program's command line, and whether it can show a window at all.
class StartArgumentsTest : public QObject {
  Q_OBJECT

private slots:
  void parse_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("file");
    QTest::newRow("nothing") << QStringList{} << int(StartArguments::Run) << "";
    QTest::newRow("a file") << QStringList{"chip.hex"} << int(StartArguments::Run) << "chip.hex";
    QTest::newRow("a path with blanks") << QStringList{"/data/my chip.s19"} << int(StartArguments::Run)
                                        << "/data/my chip.s19";
    QTest::newRow("--version") << QStringList{"--version"} << int(StartArguments::Version) << "";
    QTest::newRow("an unknown option") << QStringList{"--demo"} << int(StartArguments::Misuse) << "";
    QTest::newRow("an empty argument") << QStringList{""} << int(StartArguments::Misuse) << "";
    QTest::newRow("two files") << QStringList{"a.hex", "b.hex"} << int(StartArguments::Misuse) << "";
    QTest::newRow("--version and a file") << QStringList{"--version", "a.hex"} << int(StartArguments::Misuse) << "";
  }
  void parse() {
    QFETCH(QStringList, args);
    QFETCH(int, kind);
    QFETCH(QString, file);
    const StartArguments start = ParseStartArguments(args);
    QCOMPARE(int(start.kind), kind);
    QCOMPARE(start.file, file);
  }

  void jobFileName_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("job");
    QTest::newRow("a job") << "line.qjob" << true;
    QTest::newRow("any case") << "/jobs/LINE.QJOB" << true;
    QTest::newRow("an image") << "chip.hex" << false;
    QTest::newRow("qjob inside the name") << "line.qjob.bin" << false;
  }
  void jobFileName() {
    QFETCH(QString, file);
    QFETCH(bool, job);
    QCOMPARE(IsJobFileName(file), job);
  }

  void display_data() {
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("x11");
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<bool>("reachable");
    QTest::newRow("nothing set") << "" << "" << "" << false;
    QTest::newRow("X11") << "" << ":0" << "" << true;
    QTest::newRow("Wayland") << "" << "" << "wayland-0" << true;
    QTest::newRow("xcb without DISPLAY") << "xcb" << "" << "wayland-0" << false;
    QTest::newRow("xcb") << "xcb" << ":1" << "" << true;
    QTest::newRow("wayland without its display") << "wayland" << ":0" << "" << false;
    QTest::newRow("wayland-egl") << "wayland-egl" << "" << "wayland-0" << true;
    QTest::newRow("offscreen needs none") << "offscreen" << "" << "" << true;
    QTest::newRow("with options") << "vnc:size=800x600" << "" << "" << true;
  }
  void display() {
    QFETCH(QString, platform);
    QFETCH(QString, x11);
    QFETCH(QString, wayland);
    QFETCH(bool, reachable);
    QCOMPARE(DisplayReachable(platform, x11, wayland), reachable);
  }
};

QTEST_GUILESS_MAIN(StartArgumentsTest)
#include "tst_start_arguments.moc"

/*
 * Tests decisions made from plain values: what the arguments mean, whether a file name is a job's,
 * whether a station starts, and whether a display can be reached. Each test pairs a table of rows
 * with a function that passes one row to the code and compares the result. ParseStartArguments,
 * IsJobFileName and DisplayReachable need nothing but their parameters, so the display rows pass
 * their values in and leave the environment alone. StationStartFor also reads a settings file,
 * which the test writes to a temporary folder for each row.
 */
#include <QtTest/QtTest>

#include "app/StartArguments.h"
#include "app/StationStart.h"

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
    // An empty argument is not the same as none: it is refused, while an empty list runs without a
    // file.
    QTest::newRow("an empty argument") << QStringList{""} << int(StartArguments::Misuse) << "";
    QTest::newRow("two files") << QStringList{"a.hex", "b.hex"} << int(StartArguments::Misuse) << "";
    // --version counts only when it stands alone.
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
    // The ending is compared without regard to case, but it must be the last part of the name, as
    // the row with ".qjob.bin" shows.
    QTest::newRow("any case") << "/jobs/LINE.QJOB" << true;
    QTest::newRow("an image") << "chip.hex" << false;
    QTest::newRow("qjob inside the name") << "line.qjob.bin" << false;
  }
  void jobFileName() {
    QFETCH(QString, file);
    QFETCH(bool, job);
    QCOMPARE(IsJobFileName(file), job);
  }

  // The station settings' operator_job opens operator mode when the command
  // line asks for no station; "-" for no settings file at all.
  void stationBySetting_data() {
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("outcome");
    // Comment lines and blank lines are skipped, and the job's path is relative to the folder of
    // the settings file.
    const QByteArray line = "# written by the installer\n\noperator_job=jobs/line.qjob\nstart_key=F12\n";
    QTest::newRow("no file") << QByteArray("-") << QStringList{} << "none";
    QTest::newRow("no operator_job") << QByteArray("start_key=F12\n") << QStringList{"a.hex"} << "none";
    QTest::newRow("set, nothing given") << line << QStringList{} << "operator jobs/line.qjob";
    // An image file on the command line does not hold back the operator job from the settings;
    // only --station or --operator takes its place.
    QTest::newRow("set, a file given") << line << QStringList{"a.hex"} << "operator jobs/line.qjob";
    QTest::newRow("set, --station given") << line << QStringList{"--station", "/other.qjob"}
                                          << "station /other.qjob";
    QTest::newRow("an unknown name") << QByteArray("operator=x\n") << QStringList{}
                                     << "Line 1: \"operator\" is not start_key or operator_job.";
    QTest::newRow("no value") << QByteArray("\noperator_job=\n") << QStringList{}
                              << "Line 2: \"operator_job=\" is not name=value.";
    QTest::newRow("a bad file is no matter when the command line names a job")
        << QByteArray("nonsense\n") << QStringList{"--operator", "/j.qjob"} << "operator /j.qjob";
  }
  // StationStartFor has three outcomes: nothing when no station is asked for, a fault with its
  // reason, or a start with its mode and job path. They are turned into one text to compare with
  // the row. The temporary folder is cut from the path, since its name differs on each run;
  // "/other.qjob" lies elsewhere and stays whole.
  void stationBySetting() {
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, args);
    QFETCH(QString, outcome);
    QTemporaryDir folder;
    const QString path = folder.filePath("station.cfg");
    if (settings != "-") {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(settings);
    }
    const auto start = StationStartFor(args, path);
    QString found = "none";
    if (start && !*start) found = (*start).Fault().Reason();
    // A job from the settings is named from their folder.
    if (start && *start)
      found = QString((*start)->operatorMode ? "operator " : "station ") +
              QString((*start)->jobPath).remove(folder.path() + "/");
    QCOMPARE(found, outcome);
  }

  void display_data() {
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("x11");
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<bool>("reachable");
    // With no platform named, either display is enough, and without both there is none.
    QTest::newRow("nothing set") << "" << "" << "" << false;
    QTest::newRow("X11") << "" << ":0" << "" << true;
    QTest::newRow("Wayland") << "" << "" << "wayland-0" << true;
    // A named platform needs its own kind of display, so xcb is not helped by a Wayland one.
    QTest::newRow("xcb without DISPLAY") << "xcb" << "" << "wayland-0" << false;
    QTest::newRow("xcb") << "xcb" << ":1" << "" << true;
    QTest::newRow("wayland without its display") << "wayland" << ":0" << "" << false;
    QTest::newRow("wayland-egl") << "wayland-egl" << "" << "wayland-0" << true;
    QTest::newRow("offscreen needs none") << "offscreen" << "" << "" << true;
    // The part after the colon holds options and does not count towards the platform's name.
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

#include <QtTest/QtTest>
#include <algorithm>
#include <csignal>
#include <unistd.h>

#include "app/DeviceInfo.h"
#include "link/Frames.h"
#include "production/AdminPassword.h"
#include "production/History.h"
#include "tests/cli/CliRig.h"
#include "tests/cli/StationRig.h"
#include "tests/ops/FunctionRig.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/ui/UiFixtures.h"
#include "ui/StationPorts.h"
#include "ui/StationTile.h"
#include "ui/frmStation.h"

namespace {

// Program, then Verify: the job's steps and the station's Auto sequence.
const QList<int> ProgramVerify{3, 4};
const QStringList Serial{"--serial", "7FC:4:1000"};
// Eight blocks, each 'W' answered 300 ms late: long enough to act in the middle of.
const QStringList SlowUnit{"--delay", "W:300"};

CliRig::Result RunHere(CliRig& rig, const QStringList& args) {
  QProcess process;
  process.setWorkingDirectory(rig.Folder());
  process.start(QUORVEN_CLI_PATH, args);
  return FinishedResult(process, 60000);
}

// line.qjob in the rig's folder: image.bin programmed and verified, a serial number in its last four bytes.
bool MakeSerialJob(CliRig& rig, const QStringList& extra = {}) {
  rig.WriteFile("image.bin", ChipPattern(Chip.Size));
  const CliRig::Result made =
      RunHere(rig, QStringList{"job", "create", "line.qjob", "--device", "AT89C52", "--steps", "program,verify",
                               "image.bin", "--serial-file", "next.txt"} +
                       Serial + extra);
  if (made.exitCode != 0) qWarning("%s", qPrintable(made.Describe()));
  return made.exitCode == 0;
}

// The processes whose parent is parent and whose command line holds word (Linux's /proc).
QList<pid_t> ChildrenWith(qint64 parent, const QByteArray& word) {
  QList<pid_t> found;
  for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
    bool ok = false;
    const int pid = entry.toInt(&ok);
    QFile stat("/proc/" + entry + "/stat");
    QFile cmdline("/proc/" + entry + "/cmdline");
    if (!ok || !stat.open(QIODevice::ReadOnly) || !cmdline.open(QIODevice::ReadOnly)) continue;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() > 1 && fields[1].toLongLong() == parent && cmdline.readAll().contains(word))
      found << pid_t(pid);
  }
  return found;
}

// Kills the worker of unitD once its unit has taken a few blocks.
bool KillWorkerMidRun(StationRig& station, qint64 parent) {
  if (!QTest::qWaitFor([&] { return station.Unit(3).LogLines().size() >= 6; }, 20000)) return false;
  const QList<pid_t> workers = ChildrenWith(parent, "unitD");
  if (workers.size() != 1) return false;
  return ::kill(workers[0], SIGKILL) == 0;
}

// The numbers handed out and how each chip ended, each sorted: which unit
// reserves a number first is a race, in a station as in the window.
QStringList SerialsAndResults(const QList<ChipRecord>& records) {
  QStringList serials, results;
  for (const ChipRecord& r : records) {
    serials << (r.serial ? QString::number(*r.serial) : "-");
    results << r.result + " " + r.serialState;
  }
  std::sort(serials.begin(), serials.end());
  std::sort(results.begin(), results.end());
  return serials + results;
}

QStringList Words(const frmStation& window) {
  QStringList words;
  for (const StationTile* tile : window.Tiles()) words << tile->Word();
  return words;
}

bool WaitUntilIdle(const frmStation& window) { return QTest::qWaitFor([&] { return !window.Running(); }, 60000); }

// Answers the next modal input dialog by typing text and pressing Enter, as a person does.
void TypeIntoNextDialog(ModalAnswerer& modal, const QString& text) {
  modal.WhenModal([text](QWidget* dialog) {
    // On an X server the dialog has the keyboard a moment after it shows;
    // keys typed before then would go to the window behind it.
    const auto focused = [dialog] {
      QWidget* focus = QApplication::focusWidget();
      return focus && (focus == dialog || dialog->isAncestorOf(focus));
    };
    if (!QTest::qWaitForWindowActive(dialog) || !QTest::qWaitFor(focused)) {
      qWarning("%s never had the keyboard", dialog->metaObject()->className());
      dialog->close();
      return;
    }
    QTest::keyClicks(QApplication::focusWidget(), text);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  });
}

// The port picker's lines once its probe has ended, and its closing status; empty after waiting in vain.
QStringList LinesAfterProbing(QWidget* picker) {
  const auto* status = picker->findChild<QLabel*>("probeStatus");
  const auto ended = [&] { return !status->text().isEmpty() && !status->text().startsWith("Asking"); };
  if (!status || !QTest::qWaitFor(ended, 20000)) return {};
  QStringList lines;
  const auto* list = picker->findChild<QListWidget*>();
  for (int k = 0; k < list->count(); ++k) lines << list->item(k)->text();
  return lines << status->text();
}

// Ports as the system would describe them if it knew no more than their paths.
QList<PortDescription> PortsAt(const QStringList& paths) {
  QList<PortDescription> ports;
  for (const QString& path : paths) {
    PortDescription port;
    port.path = path;
    ports << port;
  }
  return ports;
}

// Presses keys into whatever has the keyboard, as a person does; false when
// that is not the window or one of its widgets, which a person's keys would miss.
[[nodiscard]] bool Press(QWidget* window, const QStringList& keys) {
  for (const QString& key : keys) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || (focus != window && !window->isAncestorOf(focus))) {
      qWarning("%s goes to %s, not to the window", qPrintable(key),
               focus ? focus->metaObject()->className() : "no widget");
      return false;
    }
    QTest::keySequence(focus, QKeySequence(key));
  }
  return true;
}

// Answers the port picker as a person does: Probe by its access key, then,
// once the probe has ended, keys; lines are the picker's lines and status
// as the probe left them.
void ProbeInNextPicker(ModalAnswerer& modal, QStringList& lines, const QStringList& keys) {
  modal.WhenModal([&lines, keys](QWidget* picker) {
    if (!QTest::qWaitForWindowActive(picker) || !Press(picker, {"Alt+P"})) {
      qWarning("the picker never had the keyboard");
      picker->close();
      return;
    }
    lines = LinesAfterProbing(picker);
    if (!Press(picker, keys)) picker->close();
  });
}

}  // namespace

// The operator's window over four simulated units, as a production line
// runs it: its tiles tell each chip's end, its counts come from the
// history, its chips are the command line's station's, and in operator
// mode nothing but Start, Stop, Help and Exit is there.
class StationWindowTest : public QObject {
  Q_OBJECT

  ModalAnswerer modal;

private slots:
  void cleanup() { QUORVEN_ASSERT_NO_MODAL_LEFT(modal); }

  void fourUnitsEndAsTheStationsDo() {
    CliRig rig(Chip, {}, {}, ProgramVerify);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    StationRig station(rig, {{}, {}, {"--w-error", "0x100"}, SlowUnit});
    QVERIFY2(station.Failure().isEmpty(), qPrintable(station.Failure()));
    QVERIFY(MakeSerialJob(rig));
    // The workers read the folder's settings as the launcher's program would.
    QDir::setCurrent(rig.Folder());
    const QString db = rig.FilePath("window.db");
    QStringList ports;
    for (int k = 0; k < 4; ++k) ports << station.Port(k);
    frmStation window({rig.FilePath("line.qjob"), ports, db, false, QUORVEN_CLI_PATH},
                      *ReadJobFile(rig.FilePath("line.qjob")));
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY2(window.TotalsText() == "Chips 0   Passed 0   Failed 0   Yield -", qPrintable(window.TotalsText()));
    window.StartAll();
    QVERIFY(window.Running());
    QVERIFY(KillWorkerMidRun(station, QCoreApplication::applicationPid()));
    QVERIFY(WaitUntilIdle(window));
    QCOMPARE(Words(window), (QStringList{"PASS", "PASS", "FAIL", "lost"}));
    QVERIFY2(window.Tiles()[2]->Detail().contains("Programming at 0100"), qPrintable(window.Tiles()[2]->Detail()));
    QVERIFY(window.Tiles()[2]->AwaitingAcknowledgement());
    for (int k : {0, 1}) QVERIFY(!window.Tiles()[k]->SerialText().isEmpty());
    const QList<QByteArray> failingFrames = station.Unit(2).Frames();

    // The same units under the command line's station, with the job's options and a serial file of its own.
    for (int k = 0; k < 4; ++k) station.Unit(k).ClearLog();
    const QString stationDb = rig.FilePath("station.db");
    QProcess& cli = rig.Start(QStringList{"station"} + station.PortArguments() +
                              QStringList{"--json", "--history", stationDb, "--device", "AT89C52", "auto",
                                          rig.FilePath("image.bin"), "--serial-file", rig.FilePath("station.txt")} +
                              Serial);
    QVERIFY(KillWorkerMidRun(station, cli.processId()));
    const CliRig::Result result = FinishedResult(cli, 60000);
    QVERIFY2(result.exitCode == 2, qPrintable(result.Describe()));
    const QJsonObject json = QJsonDocument::fromJson(result.out).object();
    int chips = 0, passed = 0, failed = 0;
    for (const QJsonValue unit : json["units"].toArray()) {
      chips += unit["chips"].toInt();
      passed += unit["passed"].toInt();
      failed += unit["failed"].toInt();
    }
    QCOMPARE(window.TotalsText(), QString("Chips %1   Passed %2   Failed %3   Yield 50.0 %").arg(chips).arg(passed).arg(failed));
    QCOMPARE(SerialsAndResults(HistoryRecords(db)), SerialsAndResults(HistoryRecords(stationDb)));
    QCOMPARE(station.Unit(2).Frames(), failingFrames);
    for (const ChipRecord& r : HistoryRecords(db)) QCOMPARE(r.job, QString("line"));

    // The counts are the history's: a window opened afresh on the job shows them.
    frmStation again({rig.FilePath("line.qjob"), ports, db, false, QUORVEN_CLI_PATH},
                     *ReadJobFile(rig.FilePath("line.qjob")));
    QCOMPARE(again.TotalsText(), window.TotalsText());
  }

  void enterStartsEscStopsAndAFailWaitsForItsAcknowledgement() {
    CliRig rig(Chip, {}, {}, ProgramVerify);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    StationRig station(rig, {SlowUnit, {"--w-error", "0x100"}});
    QVERIFY2(station.Failure().isEmpty(), qPrintable(station.Failure()));
    QVERIFY(MakeSerialJob(rig));
    QDir::setCurrent(rig.Folder());
    frmStation window({rig.FilePath("line.qjob"), {station.Port(0), station.Port(1)}, rig.FilePath("h.db"), false,
                       QUORVEN_CLI_PATH},
                      *ReadJobFile(rig.FilePath("line.qjob")));
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(Press(&window, {"Return"}));
    QVERIFY(window.Running());
    QVERIFY(QTest::qWaitFor([&] { return window.Tiles()[1]->Word() == "FAIL"; }, 20000));
    QVERIFY(window.Running());
    QVERIFY(Press(&window, {"Esc"}));
    QVERIFY(WaitUntilIdle(window));
    QCOMPARE(Words(window), (QStringList{"stopped", "FAIL"}));
    const QList<QByteArray> frames = station.Unit(0).Frames();
    QCOMPARE(frames.mid(frames.size() - 2), EndSessionFrames());

    // Neither Space nor a tile's Start takes the next chip while the FAIL is not acknowledged.
    station.Unit(1).ClearLog();
    QVERIFY(Press(&window, {"Space"}));
    window.Tiles()[1]->StartButton()->click();
    QVERIFY(!window.Running());
    QVERIFY(station.Unit(1).LogLines().isEmpty());
    window.Tiles()[1]->AcknowledgeButton()->click();
    QVERIFY(Press(&window, {"Space"}));
    QVERIFY(window.Running());
    QVERIFY(WaitUntilIdle(window));
    QCOMPARE(Words(window), (QStringList{"PASS", "FAIL"}));
  }

  // The key a foot switch sends, named by the administrator in station.cfg.
  void theSettingsStartKeyStartsAllAndABadOneIsRefused() {
    CliRig rig(Chip, {}, {}, ProgramVerify);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    QVERIFY(MakeSerialJob(rig));
    QDir::setCurrent(rig.Folder());
    const frmStation::Setup setup{rig.FilePath("line.qjob"), {rig.sim.LinkPath()}, rig.FilePath("h.db"), false,
                                  QUORVEN_CLI_PATH};
    rig.WriteFile("station.cfg", "start_key=F12\n");
    const std::unique_ptr<frmStation> window = frmStation::Open(setup);
    QVERIFY(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QVERIFY(Press(window.get(), {"F11"}));
    QVERIFY(!window->Running());
    QVERIFY(Press(window.get(), {"F12"}));
    QVERIFY(window->Running());
    QVERIFY(WaitUntilIdle(*window));
    QCOMPARE(Words(*window), QStringList{"PASS"});

    const QString settings = rig.WriteFile("station.cfg", "start_key=Pedal\n");
    QVERIFY(!frmStation::Open(setup));
    QVERIFY(modal.WaitForMessages(1));
    QCOMPARE(modal.TakeMessages().value(0).text,
             settings + ":\nstart_key \"Pedal\" is not one key (such as F12 or Ctrl+F1).");
    QFile::remove(settings);
  }

  // Without --port the job's own units are the window's, as station --job takes them.
  void theJobsUnitsAreTheTilesWhenNoPortIsGiven() {
    CliRig rig(Chip, {}, {}, ProgramVerify);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    QVERIFY(MakeSerialJob(rig, {"--units", rig.sim.LinkPath()}));
    QDir::setCurrent(rig.Folder());
    const std::unique_ptr<frmStation> window =
        frmStation::Open({rig.FilePath("line.qjob"), {}, rig.FilePath("h.db"), false, QUORVEN_CLI_PATH});
    QVERIFY(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QVERIFY(Press(window.get(), {"Return"}));
    QVERIFY(window->Running());
    QVERIFY(WaitUntilIdle(*window));
    QCOMPARE(Words(*window), QStringList{"PASS"});
  }

  // Probe asks quorven-cli in a process of its own; the picker shows what it found on each port.
  void thePickerProbesEachPortAndReturnsTheCheckedUnits() {
    CliRig rig(Chip, {}, {}, ProgramVerify);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    StationRig station(rig, {{}, {"--silent"}, {}});
    QVERIFY2(station.Failure().isEmpty(), qPrintable(station.Failure()));
    const QString missing = rig.FilePath("no-such-port");
    const QList<PortDescription> ports = PortsAt({station.Port(0), station.Port(1), station.Port(2), missing});
    QStringList lines;
    // The first unit and the third, then OK.
    ProbeInNextPicker(modal, lines, {"Space", "Down", "Down", "Space", "Return"});
    QCOMPARE(PickStationPorts(ports, QUORVEN_CLI_PATH, nullptr), (QStringList{station.Port(0), station.Port(2)}));
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0], station.Port(0) + "   unit: firmware QUORVEN V1.0");
    QCOMPARE(lines[1], station.Port(1) + "   none: no QUORVEN unit answered");
    QCOMPARE(lines[2], station.Port(2) + "   unit: firmware QUORVEN V1.0");
    QVERIFY2(lines[3].startsWith(missing + "   cannot open: "), qPrintable(lines[3]));
    QCOMPARE(lines[4], QString("Probed: 2 of 4 ports have a unit."));
    // Identify only: a probe opens no session.
    for (int k = 0; k < 3; ++k) QCOMPARE(station.Unit(k).Frames(), QList<QByteArray>{modFunc::IdentifyFrame()});
  }

  // A cli that cannot run or fails is a line in the picker; Esc still cancels.
  void aProbeThatCannotRunSaysSo_data() {
    QTest::addColumn<QString>("cli");
    QTest::addColumn<QString>("status");
    QTest::newRow("none found") << "" << "Cannot probe: quorven-cli is neither beside this program nor on the PATH.";
    QTest::newRow("missing") << "/nonexistent/quorven-cli" << "Cannot run /nonexistent/quorven-cli: ";
    QTest::newRow("failing") << "/bin/false" << "quorven-cli ports --probe failed (exit code 1).";
  }
  void aProbeThatCannotRunSaysSo() {
    QFETCH(QString, cli);
    QFETCH(QString, status);
    QStringList lines;
    ProbeInNextPicker(modal, lines, {"Esc"});
    QVERIFY(PickStationPorts(PortsAt({"/dev/ttyQ0"}), cli, nullptr).isEmpty());
    QCOMPARE(lines.value(0), QString("/dev/ttyQ0"));
    QVERIFY2(lines.value(1).startsWith(status), qPrintable(lines.value(1)));
  }

  // A job whose numbers come from a pool runs only against the line
  // database: without its URL the window is not opened at all.
  void aPoolJobWithoutTheLineDatabaseIsRefused() {
    CliRig rig(Chip, {}, {}, ProgramVerify);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    rig.WriteFile("image.bin", ChipPattern(Chip.Size));
    const CliRig::Result made = RunHere(rig, QStringList{"job", "create", "pool.qjob", "--device", "AT89C52", "--steps",
                                                         "program", "image.bin", "--serial-pool", "shared"} +
                                                 Serial);
    QVERIFY2(made.exitCode == 0, qPrintable(made.Describe()));
    QDir::setCurrent(rig.Folder());
    const QString job = rig.FilePath("pool.qjob");
    QVERIFY(!frmStation::Open({job, {rig.sim.LinkPath()}, rig.FilePath("h.db"), false, QUORVEN_CLI_PATH}));
    QVERIFY(modal.WaitForMessages(1));
    QCOMPARE(modal.TakeMessages().value(0).text,
             job + ":\nthe job pool takes its serial numbers from the pool shared of the line database, so it runs"
                   " with --history postgresql://USER@HOST:PORT/DBNAME; nothing was sent");
    QVERIFY(rig.sim.Frames().isEmpty());
  }

  void operatorModeIsLockedAndLeftOnlyWithThePassword() {
    CliRig rig(Chip, {}, {}, ProgramVerify);
    QVERIFY2(rig.Failure().isEmpty(), qPrintable(rig.Failure()));
    QVERIFY(MakeSerialJob(rig, {"--operator-required"}));
    QDir::setCurrent(rig.Folder());
    const QString passwordFile = rig.WriteFile("admin-password", AdminPasswordLine("s3cret"));
    qputenv("QUORVEN_ADMIN_PASSWORD_FILE", passwordFile.toLocal8Bit());
    frmStation window({rig.FilePath("line.qjob"), {rig.sim.LinkPath()}, rig.FilePath("h.db"), true,
                       QUORVEN_CLI_PATH},
                      *ReadJobFile(rig.FilePath("line.qjob")));
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // No menu, no editor, no file, device or settings command: the window's own buttons are all there is.
    QVERIFY(window.findChildren<QMenuBar*>().isEmpty());
    QStringList captions;
    for (const QPushButton* b : window.findChildren<QPushButton*>())
      if (b->parentWidget() == &window) captions << b->text();
    QCOMPARE(captions, (QStringList{"Start all", "Stop", "Help", "Exit"}));
    for (QWidget* top : QApplication::topLevelWidgets()) QVERIFY2(!top->inherits("mdiMain"), "a main window is open");
    // The keys of the main window's menus and editor reach nothing here: no
    // menu opens and no dialog (an unexpected one fails the test in cleanup).
    QVERIFY(Press(&window, {"Alt+F", "Alt+B", "Alt+D", "Alt+O", "Ctrl+F", "Ctrl+G", "Ctrl+Z", "F1"}));
    QTest::qWait(200);
    QVERIFY(!QApplication::activePopupWidget());
    QCOMPARE(QApplication::activeWindow(), &window);

    // The job needs the operator's name: asked once, at the first start.
    TypeIntoNextDialog(modal, "Ana");
    QVERIFY(Press(&window, {"Return"}));
    QVERIFY(WaitUntilIdle(window));
    QCOMPARE(window.OperatorName(), QString("Ana"));
    QCOMPARE(Words(window), QStringList{"PASS"});
    QCOMPARE(HistoryRecords(rig.FilePath("h.db")).value(0).operatorText, QString("Ana"));

    TypeIntoNextDialog(modal, "wrong");
    window.ExitButton()->click();
    QVERIFY(modal.WaitForMessages(1));
    QCOMPARE(modal.TakeMessages().value(0).text, QString("Wrong password: operator mode stays."));
    QVERIFY(window.isVisible());

    TypeIntoNextDialog(modal, "s3cret");
    window.ExitButton()->click();
    QVERIFY(!window.isVisible());

    // Without a password set up, there is no way out but a restart.
    qputenv("QUORVEN_ADMIN_PASSWORD_FILE", rig.FilePath("none").toLocal8Bit());
    window.show();
    window.ExitButton()->click();
    QVERIFY(modal.WaitForMessages(1));
    QVERIFY(modal.TakeMessages().value(0).text.startsWith("No administrator password is set up"));
    QVERIFY(window.isVisible());
    qunsetenv("QUORVEN_ADMIN_PASSWORD_FILE");
  }
};

QTEST_MAIN(StationWindowTest)
#include "tst_station_window.moc"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QtTest/QtTest>

#include "app/SettingsFiles.h"
#include "app/modFunc.h"
#include "buffer/Buffer.h"
#include "link/ParamTable.h"
#include "ops/OperationTable.h"
#include "tests/cli/CliRig.h"
#include "tests/ops/FunctionRig.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/ui/UiFixtures.h"
#include "ui/frmFunction.h"
#include "ui/mdiMain.h"

using namespace modFunc;

namespace {

// Selected in the window's folder, so that the job's device is another one.
const DeviceInfo Other{"AT89C51", "Atmel", "DIP", 1, 1024, 0, 0, 0};
// auto.cfg's own sequence: Erase, Program, Verify.
const QList<int> FolderAuto{2, 3, 4};

QByteArray FileContent(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

// job create in the rig's folder, which takes no --port.
bool MakeJob(CliRig& rig, const QStringList& extra = {}) {
  rig.WriteFile("image.bin", ChipPattern(Chip.Size));
  QProcess process;
  process.setProcessEnvironment(rig.environment);
  process.setWorkingDirectory(rig.Folder());
  process.start(QUORVEN_CLI_PATH, QStringList{"job", "create", "line.qjob", "--device", "AT89C52", "image.bin", "--steps",
                                   "program,verify", "--skip-blank"} + extra);
  const CliRig::Result made = process.waitForStarted(5000) ? FinishedResult(process, 60000) : CliRig::Result{};
  if (made.exitCode != 0) qWarning("%s", qPrintable(made.Describe()));
  return made.exitCode == 0;
}

}  // namespace

// A job opened in the window program: its image, device and steps for this
// session only, sent as quorven-cli job run sends them, and nothing sent once
// anything the job pinned has changed.
class OpenJobTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ModalAnswerer> answerer;
  std::unique_ptr<CliRig> rig;
  std::unique_ptr<mdiMain> w;

  // The window program started in a rig's folder holding the job, with two
  // devices of which the job's is not the selected one, connected to its unit.
  bool StartWindow() {
    rig = std::make_unique<CliRig>(Chip, QStringList{}, QByteArray{}, FolderAuto);
    if (!rig->Failure().isEmpty()) return qWarning("%s", qPrintable(rig->Failure())), false;
    rig->WriteFile("quorven.dev", CatalogueLine(Other) + CatalogueLine(Chip));
    rig->WriteFile("quorven.cfg", SettingsFileFor(2, 1));
    if (!MakeJob(*rig)) return false;
    QDir::setCurrent(rig->Folder());
    AppPath = rig->Folder();
    if (const auto problem = LoadSettingsFiles(true)) return qWarning("%s", qPrintable(problem->OneLine())), false;
    InitParamTable();
    qputenv("QUORVEN_COM1", rig->sim.LinkPath().toLocal8Bit());
    w = std::make_unique<mdiMain>();
    w->ConnectProgrammer();
    if (answerer->TakeMessages().size() != 1 || !Connected) return false;
    rig->sim.ClearLog();
    return true;
  }

  // Device > Function, Auto selected and Run pressed; the window's title and
  // its "Skip blank blocks" box as they were.
  struct FunctionSeen {
    QString title;
    bool skipChecked = false;
    bool skipEnabled = true;
  };
  FunctionSeen RunAuto() {
    FunctionSeen seen;
    answerer->WhenModal([&](QWidget* modal) {
      auto* function = qobject_cast<frmFunction*>(modal);
      if (!function) return modal->close(), void();
      seen = {function->windowTitle(), function->chkSkipBlank->isChecked(), function->chkSkipBlank->isEnabled()};
      function->listFunction->setCurrentRow(RowOf(Operation::Auto));
      function->cmdRun->click();
      function->cmdClose->click();
    });
    w->DeviceFunction_Click();
    return seen;
  }

private slots:
  void init() {
    answerer = std::make_unique<ModalAnswerer>();
    Connected = false;
  }
  void cleanup() {
    w.reset();
    QUORVEN_ASSERT_NO_MODAL_LEFT(*answerer);
    answerer.reset();
    QDir::setCurrent(QDir::tempPath());
    rig.reset();
    qunsetenv("QUORVEN_COM1");
  }

  void aJobRunsAsTheCommandLineRunsIt() {
    CliRig cli(Chip, {}, {}, FolderAuto);
    QVERIFY2(cli.Failure().isEmpty(), qPrintable(cli.Failure()));
    QVERIFY(MakeJob(cli));
    const CliRig::Result run = cli.Run({"job", "run", "line.qjob", "--port", cli.sim.LinkPath()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.Describe()));

    QVERIFY(StartWindow());
    const QByteArray settings = FileContent(rig->FilePath("quorven.cfg"));
    const QByteArray autoFile = FileContent(rig->FilePath("auto.cfg"));
    const QByteArray recent = FileContent(rig->FilePath("recent.cfg"));
    w->OpenJobFile(rig->FilePath("line.qjob"));
    QCOMPARE(answerer->TakeMessages().size(), 0);
    QCOMPARE(w->PanelText(2), QString("Device: AT89C52"));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(Buffer.data()), Chip.Size), ChipPattern(Chip.Size));
    const FunctionSeen seen = RunAuto();
    QCOMPARE(seen.title, QString("Function - line"));
    QVERIFY(seen.skipChecked && !seen.skipEnabled);

    QVERIFY(!cli.FramesAfterIdentify().isEmpty());
    QCOMPARE(rig->sim.Frames(), cli.FramesAfterIdentify());
    QCOMPARE(rig->sim.ChipImage().left(Chip.Size), ChipPattern(Chip.Size));

    // Edit Auto would save the job's steps as the user's own sequence.
    w->OptionsEditAuto_Click();
    const auto messages = answerer->TakeMessages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].title, QString("Edit Auto"));
    QVERIFY(w->close());
    QCOMPARE(FileContent(rig->FilePath("auto.cfg")), autoFile);
    QCOMPARE(FileContent(rig->FilePath("quorven.cfg")), settings);
    QCOMPARE(FileContent(rig->FilePath("recent.cfg")), recent);
  }

  // quorven JOB.qjob opens the job; loading another file ends it, and the
  // device and Auto sequence are the user's again.
  void aStartedJobEndsWithTheNextFile() {
    QVERIFY(StartWindow());
    w->OpenStartFile(rig->FilePath("line.qjob"));
    QTRY_COMPARE(w->PanelText(2), QString("Device: AT89C52"));
    QVERIFY(w->OpenedJob());
    QCOMPARE(SelectedDevice, int16_t(2));
    QCOMPARE(QList<int16_t>(AutoSteps.begin() + 1, AutoSteps.begin() + 1 + AutoCount), (QList<int16_t>{3, 4}));
    w->OpenBinFile(rig->WriteFile("other.bin", QByteArray(16, 0x11)));
    QVERIFY(!w->OpenedJob());
    QCOMPARE(SelectedDevice, int16_t(1));
    QCOMPARE(w->PanelText(2), QString("Device: AT89C51"));
    QCOMPARE(QList<int16_t>(AutoSteps.begin() + 1, AutoSteps.begin() + 1 + AutoCount), (QList<int16_t>{2, 3, 4}));
    QCOMPARE(answerer->TakeMessages().size(), 0);
  }

  void aChangeSinceTheJobWasMadeSendsNothing_data() {
    QTest::addColumn<QString>("mutation");
    QTest::addColumn<QString>("message");
    QTest::newRow("one byte of the image") << "image" << "the image has changed since the job was made";
    QTest::newRow("the job file edited") << "job" << "its digest does not match its content";
    QTest::newRow("the job file replaced") << "replaced" << "the job has changed since it was opened";
    QTest::newRow("the device record changed")
        << "device" << "the catalogue's record of AT89C52 has changed since the job was made";
    QTest::newRow("a byte of the buffer") << "buffer" << "the buffer is no longer the job's image";
  }
  void aChangeSinceTheJobWasMadeSendsNothing() {
    QFETCH(QString, mutation);
    QFETCH(QString, message);
    QVERIFY(StartWindow());
    const QString jobPath = rig->FilePath("line.qjob");
    w->OpenJobFile(jobPath);
    QCOMPARE(answerer->TakeMessages().size(), 0);
    if (mutation == "image") {
      QByteArray image = ChipPattern(Chip.Size);
      image[0x123] = char(image[0x123] ^ 0x5A);
      rig->WriteFile("image.bin", image);
    }
    if (mutation == "job") rig->WriteFile("line.qjob", FileContent(jobPath).replace("\"line\"", "\"lime\""));
    // A valid job, but not the one that was opened.
    if (mutation == "replaced") QVERIFY(MakeJob(*rig, {"--name", "other"}));
    if (mutation == "device") Devices[2].Size = 4096;
    if (mutation == "buffer") Buffer[0x10] = uint8_t(Buffer[0x10] + 1);

    RunAuto();
    const auto messages = answerer->TakeMessages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].title, QString("Job Check"));
    QVERIFY2(messages[0].text.contains(message) && messages[0].text.endsWith("Nothing was sent to the programmer."),
             qPrintable(messages[0].text));
    QVERIFY2(rig->sim.Frames().isEmpty(), "nothing may reach the unit");
  }

  // A job that writes serial numbers, from a pool of the line database as
  // from a file, is the command line's to run: not opened, the buffer kept.
  void aJobWithASerialPoolIsNotOpened() {
    QVERIFY(StartWindow());
    QVERIFY(MakeJob(*rig, {"--serial", "7FC:4:1000", "--serial-pool", "shared"}));
    Buffer[0x10] = 0x5A;
    w->OpenJobFile(rig->FilePath("line.qjob"));
    const auto messages = answerer->TakeMessages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].title, QString("Job Open Error"));
    QVERIFY2(messages[0].text.contains("the job writes a serial number into every chip"), qPrintable(messages[0].text));
    QCOMPARE(Buffer[0x10], uint8_t(0x5A));
    QVERIFY(rig->sim.Frames().isEmpty());
  }
};

QTEST_MAIN(OpenJobTest)
#include "tst_open_job.moc"

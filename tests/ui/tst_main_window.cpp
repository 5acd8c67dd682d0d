/*
 * Drives the main window, both built directly as mdiMain and through the whole start-up in Main().
 * Before a test, init() makes a scratch folder and an answerer that collects message boxes;
 * cleanup() checks that no modal window is left and drops both. Start-up runs its own event loop
 * while the splash is up, so the tests watch it or bound it with timers set going beforehand. The
 * modFunc globals and the QUORVEN_COM1 variable outlive a test, so the values a test depends on
 * are set before it acts.
 */
#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSerialPort>
#include <QStatusBar>
#include <QTimer>
#include <QtTest/QtTest>

#include "app/modFunc.h"
#include "buffer/Buffer.h"
#include "link/Transport.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/ScratchAppFolder.h"
#include "ui/Startup.h"
#include "ui/frmAbout.h"
#include "ui/mdiMain.h"

using namespace modFunc;

// The frame of the program: start-up, menus, status bar, and the end that
// saves the settings.
class MainWindowFrameTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ScratchAppFolder> scratch;
  std::unique_ptr<ModalAnswerer> answerer;
  // A file that cannot be opened yields a marker rather than an empty array, so a missing file and
  // an empty one compare as different.
  QByteArray FileContent(const QString& name) {
    QFile f(scratch->FilePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  // Maps the name of each file directly in the folder to its bytes. Two equal snapshots therefore
  // mean that no such file was added, removed or altered in between.
  QMap<QString, QByteArray> FolderSnapshot() {
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(scratch->Path()).entryList(QDir::Files)) files[name] = FileContent(name);
    return files;
  }

private slots:
  void init() {
    scratch = std::make_unique<ScratchAppFolder>();
    answerer = std::make_unique<ModalAnswerer>();
  }
  void cleanup() {
    QUORVEN_ASSERT_NO_MODAL_LEFT(*answerer);
    answerer.reset();
    scratch.reset();
  }

  void menusAndPanelsBeforeStartUp() {
    mdiMain w;
    QStringList menus;
    for (QAction* menu : w.menuBar()->actions()) {
      QStringList items;
      // A separator becomes "-", and a key set as the action's shortcut follows in brackets, as in
      // "Contents[F1]". The Buffer items carry their keys in the text after a tab instead; a
      // shortcut set on them as well would add a bracket and fail the comparison.
      for (QAction* item : menu->menu()->actions())
        items << (item->isSeparator() ? "-" : item->text() + (item->shortcut().isEmpty() ? "" : "[" + item->shortcut().toString() + "]"));
      menus << menu->text() + ": " + items.join(", ");
    }
    QCOMPARE(menus, (QStringList{"&File: &Load, Open &Job..., &Save, -, E&xit",
                                 "&Buffer: &Edit, &Clear, Fill, Co&mpare with File..., -, &Undo\tCtrl+Z, "
                                 "&Redo\tCtrl+Shift+Z, &Find...\tCtrl+F, Find &Next\tF3, &Go To...\tCtrl+G",
                                 "&Device: Select, Function, Station...", "&Options: Edit Auto, Settings",
                                 "&Help: Contents[F1], -, About"}));
    for (QAction* menu : w.menuBar()->actions())
      for (QAction* item : menu->menu()->actions()) QVERIFY(item->isEnabled() && item->isVisible());

    QStringList texts, tips;
    QList<int> widths;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Panels count from 1 and the list of labels from 0, hence i - 1. The widths mean something
    // only after the window has been laid out, which is why it is shown first.
    for (int i = 1; i <= 4; ++i) {
      texts << w.PanelText(i);
      auto* label = w.statusBar()->findChildren<QLabel*>()[i - 1];
      tips << label->toolTip();
      widths << label->width();
    }
    QCOMPARE(texts, (QStringList{"COM", "Device:", "Size:", "File:"}));
    QCOMPARE(tips, (QStringList{"Communication Port", "Selected Device", "Memory Size of Selected Device", "File Name"}));
    QVERIFY2(widths[0] < widths[1] && widths[1] < widths[2] && widths[2] < widths[3],
             qPrintable(QString("panel widths %1 %2 %3 %4").arg(widths[0]).arg(widths[1]).arg(widths[2]).arg(widths[3])));
    QVERIFY(w.TimeBase()->isActive());
    QCOMPARE(w.TimeBase()->interval(), 1000);
    // Qt returns the application name here while no display name is set, so this fails if the
    // window sets a different one.
    QCOMPARE(QApplication::applicationDisplayName(), QApplication::applicationName());
  }

  void startUpShowsSplashThenReportsThePort() {
    QVERIFY(scratch->CopyInstallationData());
    qputenv("QUORVEN_COM1", "/nonexistent/quorven-tty");
    // Zeros beforehand make the later check for 0xFF prove that start-up filled the buffer.
    Buffer.fill(0);
    Buffer[70000] = 0;
    bool splashSeen = false;
    QTimer probe;
    // Main() returns only after the splash has gone, so the splash has to be caught from a timer
    // running inside its event loop. A visible frmAbout without its OK button counts as the
    // splash.
    connect(&probe, &QTimer::timeout, [&] {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* about = qobject_cast<frmAbout*>(top); about && about->isVisible() && !about->cmdOk->isVisible())
          splashSeen = true;
    });
    probe.start(50);
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<mdiMain> w = Main();
    probe.stop();
    // Unset before the checks, because a failing check leaves the test at once and the variable
    // would stay for later tests.
    qunsetenv("QUORVEN_COM1");
    QVERIFY(w);
    QVERIFY(splashSeen);
    // The tick comes after 1000 ms; the limit of 900 leaves room for a timer that fires a little
    // early.
    QVERIFY2(clock.elapsed() >= 900, "the splash lasts until the first tick");
    const auto messages = answerer->TakeMessages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].title, QString("Communication Port Error"));
    QVERIFY2(messages[0].text.startsWith("COM1, /nonexistent/quorven-tty: "), qPrintable(messages[0].text));
    QCOMPARE(messages[0].icon, QMessageBox::Critical);
    QCOMPARE(w->windowTitle(), QString("QUORVEN ~ USB Programmer - Ver.1.0"));
    QCOMPARE(w->PanelText(1), QString("FAIL"));
    QCOMPARE(w->PanelText(2), QString("Device:"));
    QVERIFY(!Connected);
    QVERIFY(std::all_of(Buffer.begin(), Buffer.end(), [](uint8_t b) { return b == 0xFF; }));
    QVERIFY(w->isVisible());
    for (QWidget* top : QApplication::topLevelWidgets()) QVERIFY(!qobject_cast<frmAbout*>(top) || !top->isVisible());
  }

  // The timer the window is made with may have ticked long before the load
  // step runs; the splash still lasts about one second and then ends.
  void splashWaitsForATickOfItsOwn() {
    qputenv("QUORVEN_COM1", "/nonexistent/quorven-tty");
    mdiMain w;
    QTest::qWait(1200);
    // The first tick, due at 1000 ms, has passed and the timer is stopped, so the load step has to
    // get a new tick for its splash.
    QVERIFY(!w.TimeBase()->isActive());
    // Should the splash wait for a tick that never comes, this ends it.
    QTimer rescue;
    rescue.setSingleShot(true);
    connect(&rescue, &QTimer::timeout, [] { TimedOut = true; });
    // 4000 ms lies well beyond the upper limit of 2000 checked below, so a splash that needed the
    // rescue still fails the test instead of hanging it.
    rescue.start(4000);
    QElapsedTimer clock;
    clock.start();
    w.MDIForm_Load();
    const qint64 splashMs = clock.elapsed();
    qunsetenv("QUORVEN_COM1");
    QCOMPARE(answerer->TakeMessages().size(), 1);
    QVERIFY2(splashMs >= 900 && splashMs < 2000, qPrintable(QString("%1 ms").arg(splashMs)));
  }

  void exitAndCloseBoxBothSave_data() {
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("File > Exit") << true;
    QTest::newRow("close box") << false;
  }
  void exitAndCloseBoxBothSave() {
    QFETCH(bool, byMenu);
    mdiMain w;
    w.show();
    // The three numbers differ, so two fields written in the wrong order would show in the file.
    ComPort = 4;
    DeviceCount = 17;
    SelectedDevice = 9;
    AppVersion = "1.0";
    AppDate = "18/12/2026";
    if (byMenu)
      w.FileExit_Click();
    else
      w.close();
    QVERIFY(!w.isVisible());
    // Numbers stand bare and strings in quotes, one value to a line with CR LF after each, the
    // last included.
    QCOMPARE(FileContent("quorven.cfg"), QByteArray("4\r\n17\r\n9\r\n\"1.0\"\r\n\"18/12/2026\"\r\n"));
  }

  void startUpFailureShowsMessageAndWritesNothing_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");  // empty: the file is missing
    QTest::addColumn<QString>("says");
    QTest::newRow("no settings") << "quorven.cfg" << QByteArray() << "quorven.cfg";
    QTest::newRow("bad device count") << "quorven.cfg" << QByteArray("1\r\n51\r\n1\r\n\"1.0\"\r\n\"d\"\r\n") << "DeviceCount";
    QTest::newRow("short catalogue") << "quorven.dev" << QByteArray("\"A\",\"\",\"\",1,8192,0,0,0\r\n") << "quorven.dev";
    QTest::newRow("no auto sequence") << "auto.cfg" << QByteArray() << "auto.cfg";
    QTest::newRow("too many steps") << "auto.cfg" << QByteArray("21\r\n") << "AutoCount";
  }
  void startUpFailureShowsMessageAndWritesNothing() {
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, says);
    QVERIFY(scratch->CopyInstallationData());
    // Removed in every case, so that a row with empty content leaves the file missing; the other
    // rows then write their damaged version.
    QFile::remove(scratch->FilePath(file));
    if (!content.isEmpty()) {
      QFile f(scratch->FilePath(file));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(content);
    }
    // Taken after the damage is done and before Main() runs, so any difference later comes from
    // the failed start-up.
    const auto before = FolderSnapshot();
    QVERIFY(!Main());
    const auto messages = answerer->TakeMessages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].title, QString("Start-up Error"));
    QCOMPARE(messages[0].icon, QMessageBox::Critical);
    QVERIFY2(messages[0].text.contains(says), qPrintable(messages[0].text));
    QVERIFY(FolderSnapshot() == before);
  }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included below it.
QTEST_MAIN(MainWindowFrameTest)
#include "tst_main_window.moc"

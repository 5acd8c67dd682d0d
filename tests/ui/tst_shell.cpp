/*
 * Opens the secondary windows from mdiMain's commands and checks what they show and what closing
 * them changes. Because a modal window blocks its caller, WithModal() registers the checks with
 * the answerer first and then runs the command, so the checks run while the window is open.
 * Settings and device tests go on to compare the globals, the status panels and the collected
 * messages with the way the window was closed. Port numbers are mapped to devices through
 * environment variables, which PointPort() sets and cleanup() removes. Device tests rely on
 * SetCatalogue() having filled the shared catalogue before the window is made.
 */
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSerialPortInfo>
#include <QTextEdit>
#include <QtTest/QtTest>

#include "app/modFunc.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/ScratchAppFolder.h"
#include "tests/support/SimUnit.h"
#include "ui/Startup.h"
#include "ui/frmAbout.h"
#include "ui/frmHelp.h"
#include "ui/frmSelectDevice.h"
#include "ui/frmSettings.h"
#include "ui/mdiMain.h"

using namespace modFunc;

// The windows around the work: splash and About, help, port settings and
// device selection, each opened through its menu command.
class ShellTest : public QObject {
  Q_OBJECT

  std::unique_ptr<ScratchAppFolder> scratch;
  std::unique_ptr<ModalAnswerer> answerer;
  // Names of the variables PointPort() has set, kept so that cleanup() can unset them even when a
  // test stopped at a failed check.
  QList<QByteArray> portVariables;

  // Runs open(), which raises a modal window of type Window, and hands that
  // window to act. Whatever act does, the window is closed afterwards so a
  // failed check can never leave exec() waiting.
  template <class Window>
  void WithModal(const std::function<void()>& open, const std::function<void(Window*)>& act) {
    // Stays false if no modal window came up or if it was of another type; the check after open()
    // then fails with the name of the expected class. That check returns from this helper only, so
    // the calling test runs on and later comparisons may fail as well.
    bool seen = false;
    // Registered before open(), which does not return until the modal window has closed. A window
    // of the wrong type is not handed to act but is still closed below.
    answerer->WhenModal([&](QWidget* modal) {
      auto* window = qobject_cast<Window*>(modal);
      seen = window != nullptr;
      if (window) act(window);
      // act may already have closed the window through one of its buttons, so only a window still
      // open is closed here.
      if (modal->isVisible()) modal->close();
    });
    open();
    QVERIFY2(seen, Window::staticMetaObject.className());
  }

  // Maps a COM number to a device path: PointPort(5, path) sets QUORVEN_COM5 to that path. A
  // second call for the same number replaces the first.
  void PointPort(int n, const QString& device) {
    const QByteArray name = QByteArray("QUORVEN_COM") + QByteArray::number(n);
    qputenv(name.constData(), device.toLocal8Bit());
    portVariables << name;
  }

  // Truncating keeps the tail of a longer earlier guide out of a shorter new one. A failed open
  // returns from this helper only, not from the test that called it.
  void WriteHelp(const QByteArray& rtf) {
    QFile f(scratch->FilePath("quorven help.rtf"));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(rtf);
  }

  // Opens the help through its menu command and returns the plain text shown. The checks sit in
  // the lambda because QCOMPARE and QVERIFY leave by a plain return, which a function returning
  // QString does not allow. If one of them fails, text is never filled and the caller gets an
  // empty string.
  QString HelpText(mdiMain& w) {
    QString text;
    WithModal<frmHelp>([&] { w.HelpContents_Click(); }, [&](frmHelp* help) {
      QCOMPARE(help->windowTitle(), QString("QUORVEN Help"));
      QVERIFY(help->isModal());
      QCOMPARE(help->rtb->geometry(), help->rect());
      // Zero is the top of the guide, which matters for one longer than the window.
      QCOMPARE(help->rtb->verticalScrollBar()->value(), 0);
      text = help->rtb->toPlainText();
    });
    return text;
  }

  // Five chips, one per outline boundary.
  static void SetCatalogue() {
    // The algorithm numbers sit on both sides of the two boundaries, 9 against 10 and 19 against
    // 20, with 50 well inside the last range. The sizes come out in the size panel as hexadecimal:
    // 4096 as 1000H and 32768 as 8000H.
    const struct {
      const char* name;
      int16_t algorithm;
      int32_t size;
    } chips[] = {{"LONG9", 9, 4096}, {"MID10", 10, 2048}, {"MID19", 19, 32768}, {"SHORT20", 20, 256}, {"TOP50", 50, 65536}};
    Devices = {};
    DeviceCount = 0;
    for (const auto& chip : chips) {
      // The count is raised before it is used as an index, so the records fill 1 to 5 and
      // Devices[0] stays the empty record that stands for no selection. List rows count from 0, so
      // record 3 is row 2.
      DeviceInfo& d = Devices[++DeviceCount];
      d.Name = chip.name;
      d.Algorithm = chip.algorithm;
      d.Size = chip.size;
    }
  }

  // Returns the number of the one outline shown, 0 when none is, and -1 for several: with 1 and 3
  // shown, visible goes from 1 to -1. shp1[0] is left out because it belongs to no single outline.
  // isHidden() looks at the shape's own state, whether or not the dialog is on screen.
  static int VisibleOutline(frmSelectDevice* dialog) {
    int visible = 0;
    for (int i = 1; i <= 3; ++i)
      if (!dialog->shp1[i]->isHidden()) visible = visible ? -1 : i;
    return visible;  // -1: more than one
  }

  static QStringList Entries(QListWidget* list) {
    QStringList names;
    for (int i = 0; i < list->count(); ++i) names << list->item(i)->text();
    return names;
  }

private slots:
  void init() {
    scratch = std::make_unique<ScratchAppFolder>();
    answerer = std::make_unique<ModalAnswerer>();
    // This global is shared by the tests, and one of them leaves it true.
    Connected = false;
  }
  void cleanup() {
    QUORVEN_ASSERT_NO_MODAL_LEFT(*answerer);
    answerer.reset();
    for (const QByteArray& name : portVariables) qunsetenv(name.constData());
    portVariables.clear();
    scratch.reset();
  }

  void splashAndAboutShowTheSameVersionLine() {
    QVERIFY(scratch->CopyInstallationData());
    PointPort(1, "/nonexistent/quorven-tty");
    QString splashLine;
    bool splashWithOk = false, splashUnderMessage = false;
    QTimer probe;
    // Main() blocks while the splash is up, so the samples are taken by a timer in its event loop.
    // The flags are joined with |=, so a single bad sample is kept even if later ones are good.
    connect(&probe, &QTimer::timeout, [&] {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* about = qobject_cast<frmAbout*>(top); about && about->isVisible()) {
          splashLine = about->lblVersion->text();
          splashWithOk |= about->cmdOk->isVisible() || about->isModal();
          // A modal window open at the same moment would be the detection message, which has to
          // wait until the splash has gone.
          splashUnderMessage |= QApplication::activeModalWidget() != nullptr;
        }
    });
    probe.start(20);
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<mdiMain> w = Main();
    QVERIFY(w);
    QVERIFY2(clock.elapsed() >= 900, "the splash stays until the first tick");
    QVERIFY(!splashWithOk);
    QVERIFY2(!splashUnderMessage, "the splash is gone before detection reports");
    QCOMPARE(answerer->TakeMessages().size(), 1);
    // Compared with the globals first and with fixed text next; the second check also pins the
    // values read from the installed settings.
    QCOMPARE(splashLine, "Version " + AppVersion + ", " + AppDate);
    QCOMPARE(splashLine, QString("Version 1.0, 18/12/2026"));

    QString aboutLine;
    WithModal<frmAbout>([&] { w->HelpAbout_Click(); }, [&](frmAbout* about) {
      QVERIFY(about->isModal());
      QCOMPARE(about->parentWidget(), w.get());
      QVERIFY(about->cmdOk->isVisible());
      aboutLine = about->lblVersion->text();
      // Whatever faces this machine offers in place of the designed ones,
      // no text may be cut off.
      for (QLabel* label : {about->Label2, about->Label1, about->lblVersion, about->Label3, about->Label4, about->Label5})
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
      // OK has to close the window by itself. The check must come inside the lambda, since
      // WithModal() would close a window left open and hide the failure.
      about->cmdOk->click();
      QVERIFY(!about->isVisible());
    });
    QCOMPARE(aboutLine, splashLine);
  }

  // One main window serves all four openings while the file changes under it, so a guide kept from
  // an earlier opening would show as old text.
  void helpShowsTheFileAsItIsAtEachOpening() {
    mdiMain w;
    WriteHelp("{\\rtf1\\ansi {\\b First} edition\\par}");
    // The \par at the end of the guide can leave a line end in the plain text, which trimmed()
    // removes.
    QCOMPARE(HelpText(w).trimmed(), QString("First edition"));
    WriteHelp("{\\rtf1\\ansi Second edition\\par}");
    QCOMPARE(HelpText(w).trimmed(), QString("Second edition"));
    // A guide longer than the window opens at its beginning.
    WriteHelp("{\\rtf1\\ansi Top\\par " + QByteArray("More\\par ").repeated(300) + "}");
    // 300 paragraphs make the guide scroll. HelpText() checks the scroll position, and on a
    // failure its empty result fails this check too.
    QVERIFY(HelpText(w).startsWith("Top"));
    QVERIFY(QFile::remove(scratch->FilePath("quorven help.rtf")));
    // A missing guide still opens the help window, with the reason and the full path shown as its
    // text.
    const QString missing = HelpText(w);
    QVERIFY2(missing.contains("could not be read") && missing.contains(AppFile("quorven help.rtf")), qPrintable(missing));
  }

  // The shipped guide, through the program's own reader: its troubleshooting
  // quotes the status bar's busy word as the window says it.
  void shippedHelpQuotesTheBusyWord() {
    // QFile::copy() does not overwrite, so this also fails if the scratch folder already holds a
    // guide.
    QVERIFY(QFile::copy(QUORVEN_SOURCE_DIR "/data/quorven help.rtf", scratch->FilePath("quorven help.rtf")));
    mdiMain w;
    const QString text = HelpText(w);
    // The title occurs in the contents and again over the section itself. The last occurrence is
    // taken as the section, and an earlier one must exist as the contents entry.
    const qsizetype section = text.lastIndexOf("Troubleshooting");
    QVERIFY2(section > 0 && text.indexOf("Troubleshooting") < section, "listed in the contents and present");
    // The search starts at the section, so a heading that stands only in the contents is not
    // found; the -1 returned then fails the comparison.
    for (const char* heading : {"The cable is pulled during an operation", "Erase or Lock gets no answer",
                                "The programmer sends more than it was asked for",
                                "The port is in use by another program", "An offset that is not a number",
                                "Closing the program while an operation runs"})
      QVERIFY2(text.indexOf(heading, section) > section, heading);
    // The text is built from the window's own constant, so changing the busy word without changing
    // the guide fails here.
    QVERIFY(text.contains(QString("\u201C") + mdiMain::BusyMessage + "\u201D"));
    QVERIFY(text.contains("\u201C   Device Fault!\u201D"));
  }

  void f1OpensHelp() {
    WriteHelp("{\\rtf1 Guide\\par}");
    mdiMain w;
    w.show();
    // A shortcut fires only in the active window, so the key is sent once activation is confirmed.
    // The key press itself opens the modal help and returns when WithModal() has closed it.
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    WithModal<frmHelp>([&] { QTest::keyClick(&w, Qt::Key_F1); }, [](frmHelp*) {});
  }

  void settingsOpenOnTheCurrentPort_data() {
    QTest::addColumn<int>("port");
    // The first and last entries of the list, where an index off by one would show.
    QTest::newRow("COM1") << 1;
    QTest::newRow("COM16") << 16;
  }
  void settingsOpenOnTheCurrentPort() {
    QFETCH(int, port);
    ComPort = int16_t(port);
    PointPort(port, "/nonexistent/quorven-tty");
    mdiMain w;
    WithModal<frmSettings>([&] { w.OptionsSettings_Click(); }, [&](frmSettings* settings) {
      QCOMPARE(settings->windowTitle(), QString("Settings"));
      QCOMPARE(settings->Frame1->title(), QString("Select Port:"));
      QStringList entries;
      for (int i = 0; i < settings->cmbCOM->count(); ++i) entries << settings->cmbCOM->itemText(i);
      QCOMPARE(entries.size(), 16);
      QCOMPARE(entries.first(), QString("COM1"));
      QCOMPARE(entries.last(), QString("COM16"));
      QCOMPARE(settings->cmbCOM->currentText(), QString("COM%1").arg(port));
      QVERIFY(settings->cmdOk->isDefault());
      QVERIFY(settings->cmdCancel->x() < settings->cmdOk->x());
      settings->cmdCancel->click();
    });
    // Leaving by Cancel is followed by detection as well, on the unchanged port. That port leads
    // to no device, hence the one message, which names it.
    const auto messages = answerer->TakeMessages();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].text.startsWith(QString("COM%1, /nonexistent/quorven-tty").arg(port)), qPrintable(messages[0].text));
    QCOMPARE(ComPort, int16_t(port));
  }

  void settingsThenDetectionOnTheResultingPort_data() {
    QTest::addColumn<int>("startPort");
    QTest::addColumn<int>("chosenPort");
    QTest::addColumn<QString>("closeBy");
    QTest::addColumn<QStringList>("simOptions");
    QTest::addColumn<int>("detectedPort");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    const QString found = "Firmware: QUORVEN V1.0";
    // OK moves detection to the chosen port, while Cancel and the close box keep the starting one:
    // from 3 with 7 picked, detection runs on 3. In the short-answer row the port changes to 4
    // although no device is recognised there.
    QTest::newRow("COM4 and OK") << 1 << 4 << "OK" << QStringList() << 4 << "Device Found!" << found;
    QTest::newRow("COM4 and OK, short answer") << 1 << 4 << "OK" << QStringList{"--identify-len", "11"} << 4
                                               << "Communication Error" << "Cannot find device at COM 4 !";
    QTest::newRow("Cancel") << 3 << 7 << "Cancel" << QStringList() << 3 << "Device Found!" << found;
    QTest::newRow("close box") << 3 << 7 << "close" << QStringList() << 3 << "Device Found!" << found;
  }
  void settingsThenDetectionOnTheResultingPort() {
    QFETCH(int, startPort);
    QFETCH(int, chosenPort);
    QFETCH(QString, closeBy);
    QFETCH(QStringList, simOptions);
    QFETCH(int, detectedPort);
    QFETCH(QString, title);
    QFETCH(QString, text);
    SetCatalogue();
    // Record 3 is MID19 with 32768 bytes, which the panels checked at the end show as 8000H.
    SelectedDevice = 3;
    ComPort = int16_t(startPort);
    SimUnit sim(simOptions);
    QVERIFY2(sim.IsRunning(), qPrintable(sim.Errors()));
    // Only the port detection should end up on reaches the unit.
    for (int n : {startPort, chosenPort}) PointPort(n, n == detectedPort ? sim.DevicePath() : "/nonexistent/quorven-tty");

    mdiMain w;
    WithModal<frmSettings>([&] { w.OptionsSettings_Click(); }, [&](frmSettings* settings) {
      // Entries count from 0, so COM4 is index 3. In the Cancel and close rows this pick must have
      // no effect.
      settings->cmbCOM->setCurrentIndex(chosenPort - 1);
      if (closeBy == "OK")
        settings->cmdOk->click();
      else if (closeBy == "Cancel")
        settings->cmdCancel->click();
      else
        settings->close();
    });
    QCOMPARE(ComPort, int16_t(detectedPort));
    const auto messages = answerer->TakeMessages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].title, title);
    QCOMPARE(messages[0].text, text);
    // The message title and the flag must agree: a short answer leaves the program unconnected.
    QCOMPARE(Connected, title == "Device Found!");
    QCOMPARE(w.PanelText(1), QString("COM%1").arg(detectedPort));
    QCOMPARE(w.PanelText(2), QString("Device: MID19"));
    QCOMPARE(w.PanelText(3), QString("Size: 8000H"));
    // One frame and no more reaches the unit in every row, so detection asks once and does not
    // repeat itself after a short answer.
    QCOMPARE(sim.Frames(), QList<QByteArray>{QByteArray::fromHex("0000000149")});
  }

  void settingsNameTheDeviceBehindTheNumber() {
    ComPort = 2;
    PointPort(2, "/dev/quorven-first");
    PointPort(5, "/dev/quorven-second");
    PointPort(2 + 1, "/nonexistent/quorven-tty");
    mdiMain w;
    QStringList shown;
    WithModal<frmSettings>([&] { w.OptionsSettings_Click(); }, [&](frmSettings* settings) {
      shown << settings->lblDevice->text();
      // Index 4 is COM5, and the label has to follow the pick at once, before OK is pressed.
      settings->cmbCOM->setCurrentIndex(4);
      shown << settings->lblDevice->text();
      // With fewer than 16 ports on the machine, the last number has none.
      if (QSerialPortInfo::availablePorts().size() < 16) {
        settings->cmbCOM->setCurrentIndex(15);
        QCOMPARE(settings->lblDevice->text(), QString("Device: none present"));
      }
      // COM3 leads to no device, so the detection that follows OK gives exactly one message on any
      // machine.
      settings->cmbCOM->setCurrentIndex(2);
      settings->cmdOk->click();
    });
    QCOMPARE(shown, (QStringList{"Device: /dev/quorven-first", "Device: /dev/quorven-second"}));
    QCOMPARE(answerer->TakeMessages().size(), 1);
  }

  void selectDeviceOpensOnTheSelectedRecord_data() {
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("highlighted");
    QTest::addColumn<int>("outline");
    // The selected record counts from 1 and the highlighted row from 0, with -1 for no highlight.
    // Record 3 has algorithm 19 and shows outline 2; record 4 has algorithm 20 and shows outline
    // 3. With no valid record, outline 1 is shown.
    QTest::newRow("third record") << 3 << 2 << 2;
    QTest::newRow("fourth record") << 4 << 3 << 3;
    QTest::newRow("none selected") << 0 << -1 << 1;
    QTest::newRow("beyond the catalogue") << 9 << -1 << 1;
  }
  void selectDeviceOpensOnTheSelectedRecord() {
    QFETCH(int, selected);
    QFETCH(int, highlighted);
    QFETCH(int, outline);
    SetCatalogue();
    SelectedDevice = int16_t(selected);
    mdiMain w;
    WithModal<frmSelectDevice>([&] { w.DeviceSelect_Click(); }, [&](frmSelectDevice* dialog) {
      QCOMPARE(dialog->windowTitle(), QString("Select Device"));
      QCOMPARE(Entries(dialog->listDevice), (QStringList{"LONG9", "MID10", "MID19", "SHORT20", "TOP50"}));
      const auto chosen = dialog->listDevice->selectedItems();
      QCOMPARE(chosen.isEmpty() ? -1 : dialog->listDevice->row(chosen.first()), highlighted);
      QCOMPARE(VisibleOutline(dialog), outline);
      QVERIFY(dialog->cmdOk->isDefault());
      dialog->cmdCancel->click();
    });
    // Cancel leaves the number as it was, even 9, which lies beyond the five records.
    QCOMPARE(SelectedDevice, int16_t(selected));
  }

  void selectDeviceOutlineFollowsTheHighlight_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("outline");
    // The outline changes between algorithms 9 and 10 and again between 19 and 20, and each side
    // of both steps has its row.
    QTest::newRow("algorithm 9") << 0 << 1;
    QTest::newRow("algorithm 10") << 1 << 2;
    QTest::newRow("algorithm 19") << 2 << 2;
    QTest::newRow("algorithm 20") << 3 << 3;
    QTest::newRow("algorithm 50") << 4 << 3;
  }
  void selectDeviceOutlineFollowsTheHighlight() {
    QFETCH(int, row);
    QFETCH(int, outline);
    SetCatalogue();
    SelectedDevice = 5 - row;  // start away from the row under test
    mdiMain w;
    WithModal<frmSelectDevice>([&] { w.DeviceSelect_Click(); }, [&](frmSelectDevice* dialog) {
      // Real key presses, so that the outline is shown to follow the keyboard. Home goes to row 0
      // and each Down goes one further: row 3, algorithm 20, takes three.
      QTest::keyClick(dialog->listDevice, Qt::Key_Home);
      for (int i = 0; i < row; ++i) QTest::keyClick(dialog->listDevice, Qt::Key_Down);
      // value(0) gives a null pointer for an empty selection, so a lost highlight fails the
      // comparison instead of indexing an empty list.
      QCOMPARE(dialog->listDevice->selectedItems().value(0), dialog->listDevice->item(row));
      QCOMPARE(VisibleOutline(dialog), outline);
      dialog->cmdCancel->click();
    });
  }

  // Checks relations between the shapes rather than fixed pixels, as the layout scales with the
  // screen's resolution. At 96 dots per inch the socket should be 1935 * 96 / 1440 = 129 pixels
  // tall, give or take one for rounding.
  void selectDevicePictureSitsInTheSocket() {
    SetCatalogue();
    SelectedDevice = 1;
    mdiMain w;
    WithModal<frmSelectDevice>([&] { w.DeviceSelect_Click(); }, [&](frmSelectDevice* dialog) {
      const QRect socket = dialog->Shape1->geometry();
      const QRect list = dialog->listDevice->geometry();
      const QRect ok = dialog->cmdOk->geometry(), cancel = dialog->cmdCancel->geometry();
      for (const QRect& part : {socket, list, ok, cancel}) QVERIFY(dialog->rect().contains(part));
      QVERIFY(!list.intersects(socket) && !list.intersects(ok) && !ok.intersects(cancel) && !socket.intersects(ok));
      QVERIFY(list.right() < socket.left() && ok.left() < cancel.left());
      for (int i = 1; i <= 3; ++i) {
        const QRect chip = dialog->shp1[i]->geometry();
        QVERIFY(socket.contains(chip));
        // The outlines share one bottom edge and get shorter from 1 to 3, so a change of chip
        // moves only the upper end.
        QCOMPARE(chip.bottom(), dialog->shp1[1]->geometry().bottom());
        // shp1[0] stays visible whichever outline is shown, so it has to fit inside all three, the
        // shortest included.
        QVERIFY(chip.contains(dialog->shp1[0]->geometry()));
      }
      QVERIFY(dialog->shp1[1]->height() > dialog->shp1[2]->height() &&
              dialog->shp1[2]->height() > dialog->shp1[3]->height());
      QVERIFY(!dialog->shp1[0]->isHidden() && !dialog->Line1->isHidden());
      QVERIFY(dialog->Line1->geometry().bottom() > socket.bottom());
      // 1440 twips to the inch: the socket is 1935 twips tall.
      QVERIFY(qAbs(socket.height() - 1935 * dialog->logicalDpiY() / 1440) <= 1);
      dialog->cmdCancel->click();
    });
  }

  // Ctrl+click and Ctrl+Space on the highlighted entry would leave none,
  // and OK would then select the empty record.
  void selectDeviceHighlightStaysOnAnEntry_data() {
    QTest::addColumn<int>("row");  // moved to before the gesture; -1: as the dialog opened
    QTest::addColumn<QString>("gesture");
    QTest::newRow("Ctrl+click") << -1 << "Ctrl+click";
    QTest::newRow("Ctrl+Space") << -1 << "Ctrl+Space";
    QTest::newRow("Ctrl+click after moving") << 4 << "Ctrl+click";
  }
  void selectDeviceHighlightStaysOnAnEntry() {
    QFETCH(int, row);
    QFETCH(QString, gesture);
    SetCatalogue();
    SelectedDevice = 3;
    // Without a move the highlight is where record 3 opened it, row 2. After moving it is row 4,
    // which OK turns into record 5.
    const int expected = row < 0 ? 2 : row;
    mdiMain w;
    WithModal<frmSelectDevice>([&] { w.DeviceSelect_Click(); }, [&](frmSelectDevice* dialog) {
      QListWidget* list = dialog->listDevice;
      if (row >= 0) list->setCurrentRow(row);
      list->setFocus();
      // Mouse events go to the viewport, whose coordinates visualItemRect() uses. The click lands
      // on the entry already highlighted, the case where Ctrl would normally take the selection
      // away.
      if (gesture == "Ctrl+click")
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          list->visualItemRect(list->item(expected)).center());
      else
        QTest::keyClick(list, Qt::Key_Space, Qt::ControlModifier);
      QCOMPARE(list->selectedItems().value(0), list->item(expected));
      // Rows 1 and 2 hold algorithms 10 and 19 and share outline 2; row 0 has outline 1, and rows
      // 3 and 4 have outline 3.
      QCOMPARE(VisibleOutline(dialog), expected < 3 ? (expected == 0 ? 1 : 2) : 3);
      dialog->cmdOk->click();
    });
    QCOMPARE(SelectedDevice, int16_t(expected + 1));
  }

  void selectDeviceCloseBy_data() {
    QTest::addColumn<int>("startDevice");
    QTest::addColumn<int>("row");  // -1: the highlight is left as the dialog opened
    QTest::addColumn<QString>("closeBy");
    QTest::addColumn<int>("device");
    QTest::addColumn<QString>("sizePanel");
    QTest::newRow("OK") << 1 << 2 << "OK" << 3 << "Size: 8000H";
    QTest::newRow("double click") << 1 << 2 << "double click" << 3 << "Size: 8000H";
    QTest::newRow("OK on the same device") << 1 << -1 << "OK" << 1 << "Size: 1000H";
    // With record 0 at the start and nothing highlighted, OK keeps 0, and the panel shows the
    // empty record's size.
    QTest::newRow("OK with nothing highlighted") << 0 << -1 << "OK" << 0 << "Size: 0H";
    QTest::newRow("Cancel") << 1 << 2 << "Cancel" << 1 << "Size: 1000H";
    QTest::newRow("close box") << 1 << 2 << "close" << 1 << "Size: 1000H";
  }
  void selectDeviceCloseBy() {
    QFETCH(int, startDevice);
    QFETCH(int, row);
    QFETCH(QString, closeBy);
    QFETCH(int, device);
    QFETCH(QString, sizePanel);
    // OK and a double click accept the choice; Cancel and the close box drop it.
    const bool accepted = closeBy == "OK" || closeBy == "double click";
    SetCatalogue();
    SelectedDevice = int16_t(startDevice);
    // Connected, the COM7 panel and the open editor are set up beforehand so that the checks at
    // the end can tell what the dialog touched.
    Connected = true;
    mdiMain w;
    w.show();
    w.SetPanel(1, "COM7");
    w.ShowSelectedDevice();
    w.ShowBufferEditor();
    QVERIFY(w.BufferEditor());
    WithModal<frmSelectDevice>([&] { w.DeviceSelect_Click(); }, [&](frmSelectDevice* dialog) {
      QListWidget* list = dialog->listDevice;
      if (row >= 0) list->setCurrentRow(row);
      if (closeBy == "OK") {
        dialog->cmdOk->click();
      } else if (closeBy == "double click") {
        // The window system sends the first click before the double click.
        const QPoint at = list->visualItemRect(list->item(row)).center();
        // Needs a row of 0 or more, because the position comes from that entry; the double-click
        // row of the data gives 2.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
      } else if (closeBy == "Cancel") {
        dialog->cmdCancel->click();
      } else {
        dialog->close();
      }
      // Checked before WithModal() closes whatever is still open, so each way of leaving has to
      // close the dialog by itself.
      QVERIFY(!dialog->isVisible());
    });
    QCOMPARE(SelectedDevice, int16_t(device));
    QCOMPARE(w.PanelText(2), "Device: " + Devices[device].Name);
    QCOMPARE(w.PanelText(3), sizePanel);
    // Accepting closes the buffer editor, even when the same device is chosen again; leaving
    // without accepting keeps it open.
    QCOMPARE(w.BufferEditor() == nullptr, accepted);
    // Choosing a device runs no new detection: the port panel and the connection stay as they
    // were.
    QCOMPARE(w.PanelText(1), QString("COM7"));
    QVERIFY(Connected);
  }
};

QTEST_MAIN(ShellTest)
#include "tst_shell.moc"

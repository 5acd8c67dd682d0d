#include "ui/mdiMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QSerialPort>
#include <QStatusBar>
#include <QTimer>
#include <tuple>
#include <utility>

#include "app/SettingsFiles.h"
#include "app/TextItems.h"
#include "app/modFunc.h"
#include "buffer/Buffer.h"
#include "buffer/HexText.h"
#include "link/Busy.h"
#include "link/Detection.h"
#include "link/Transport.h"
#include "link/WaitLoop.h"
#include "ui/MsgBox.h"
#include "ui/frmAbout.h"

using namespace modFunc;

static mdiMain* TheMainWindow = nullptr;

mdiMain::mdiMain() : area(new QMdiArea(this)), cm(new QSerialPort(this)), totmr(new QTimer(this)) {
  TheMainWindow = this;
  setCentralWidget(area);
  area->setBackground(QColor(128, 128, 128));
  BuildMenus();
  BuildStatusBar();
  recent = LoadRecentFiles();
  ShowRecentFiles();
  setAcceptDrops(true);
  resize(900, 650);
  AttachLink(cm, totmr);
  // Short enough for the narrow first panel, even for COM16.
  SetLinkLostHandler([this] { SetPanel(1, QString("COM%1 lost").arg(ComPort)); });
  totmr->start(1000);
}

mdiMain::~mdiMain() {
  // The link is attached to the newest main window's port; an older one has
  // nothing to take back.
  if (TheMainWindow != this) return;
  TheMainWindow = nullptr;
  SetLinkLostHandler(nullptr);
  DetachLink();
}

mdiMain* mdiMain::Instance() { return TheMainWindow; }

void mdiMain::BuildMenus() {
  struct Item {
    const char* caption;
    void (mdiMain::*handler)();
    QKeySequence shortcut = {};
  };
  auto addMenu = [this](const char* caption, std::initializer_list<Item> items) {
    QMenu* menu = menuBar()->addMenu(caption);
    QAction* separator = nullptr;
    for (const Item& item : items) {
      if (!item.handler) {
        separator = menu->addSeparator();
        continue;
      }
      QAction* action = menu->addAction(item.caption);
      action->setShortcut(item.shortcut);
      // Every command could start a second exchange, change what the
      // running one works on, or stall its waits under a modal window.
      connect(action, &QAction::triggered, this, [this, handler = item.handler] {
        if (!RefusedWhileBusy()) (this->*handler)();
      });
    }
    return std::pair{menu, separator};
  };
  std::tie(fileMenu, FileS1) = addMenu("&File", {{"&Load", &mdiMain::FileLoad_Click},
                                                 {"&Save", &mdiMain::FileSave_Click},
                                                 {"-", nullptr},
                                                 {"E&xit", &mdiMain::FileExit_Click}});
  addMenu("&Buffer", {{"&Edit", &mdiMain::BufferEdit_Click},
                      {"&Clear", &mdiMain::BufferClear_Click},
                      {"Fill", &mdiMain::BufferFill_Click},
                      {"Co&mpare with File...", &mdiMain::BufferCompare_Click}});
  addMenu("&Device", {{"Select", &mdiMain::DeviceSelect_Click}, {"Function", &mdiMain::DeviceFunction_Click}});
  addMenu("&Options", {{"Edit Auto", &mdiMain::OptionsEditAuto_Click}, {"Settings", &mdiMain::OptionsSettings_Click}});
  addMenu("&Help", {{"Contents", &mdiMain::HelpContents_Click, QKeySequence(Qt::Key_F1)},
                    {"-", nullptr},
                    {"About", &mdiMain::HelpAbout_Click}});
}

void mdiMain::BuildStatusBar() {
  struct Panel {
    const char* text;
    const char* tip;
    int stretch;
  };
  const Panel design[4] = {{"COM", "Communication Port", 1},
                           {"Device:", "Selected Device", 2},
                           {"Size:", "Memory Size of Selected Device", 3},
                           {"File:", "File Name", 6}};
  for (int i = 0; i < 4; ++i) {
    panels[i] = new QLabel(design[i].text, this);
    // A file name or a port path is shown as typed, never read as markup.
    panels[i]->setTextFormat(Qt::PlainText);
    panels[i]->setToolTip(design[i].tip);
    panels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panels[i]->setMinimumWidth(60 * design[i].stretch);
    statusBar()->addWidget(panels[i], design[i].stretch);
  }
}

void mdiMain::SetPanel(int panel, const QString& text) { panels[panel - 1]->setText(text); }

QString mdiMain::PanelText(int panel) const { return panels[panel - 1]->text(); }

void mdiMain::ShowSelectedDevice() {
  const DeviceInfo& device = SelectedDeviceInfo();
  SetPanel(2, "Device: " + device.Name);
  SetPanel(3, "Size: " + HexPlain(device.Size) + "H");
}

void mdiMain::MDIForm_Load() {
  setWindowTitle("QUORVEN ~ USB Programmer - Ver." + AppVersion);
  TimedOut = false;
  // totmr has run since the window was made and may have ticked already;
  // started afresh, its next tick is the one the splash waits for.
  totmr->start(1000);
  {
    frmAbout splash(this, frmAbout::Splash);
    splash.show();
    WaitUntil([] { return TimedOut; });
  }
  ClearBuffer();
  ConfigurePort();
  ConnectProgrammer();
}

void mdiMain::ConnectProgrammer() {
  const Detection found = DetectProgrammer(ComPort);
  switch (found.result) {
    case Detection::CannotOpen:
      MsgBox(this, CannotOpenText(ComPort, found.reason), "Communication Port Error", QMessageBox::Critical);
      SetPanel(1, "FAIL");
      return;
    case Detection::Found:
      MsgBox(this, FirmwareText(found.firmware), "Device Found!", QMessageBox::Information);
      break;
    case Detection::NotFound:
      MsgBox(this, NotFoundText(ComPort), "Communication Error", QMessageBox::Critical);
      break;
  }
  SetPanel(1, QString("COM%1").arg(ComPort));
  ShowSelectedDevice();
}

bool mdiMain::MDIForm_Unload() {
  try {
    SaveSettings();
    return true;
  } catch (const FileError& e) {
    MsgBox(this, "The settings could not be saved.\n\n" + e.Message(), "Settings Not Saved", QMessageBox::Critical);
    return false;
  }
}

bool mdiMain::RefusedWhileBusy() {
  if (!LinkBusy()) return false;
  // In the status bar rather than a box: a modal window opened inside a
  // running exchange would hold up its waits.
  statusBar()->showMessage(BusyMessage, BusyMessageMs);
  return true;
}

void mdiMain::closeEvent(QCloseEvent* event) {
  // Saving the settings and releasing the port under a running exchange
  // would cut it off mid-session; the user closes again once it has ended.
  if (RefusedWhileBusy()) {
    event->ignore();
    return;
  }
  MDIForm_Unload();
  if (cm->isOpen()) cm->close();
  QMainWindow::closeEvent(event);
}

void mdiMain::FileExit_Click() { close(); }

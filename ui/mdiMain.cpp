#include "ui/mdiMain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QScreen>
#include <QSerialPort>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <tuple>
#include <utility>

#include "app/SettingsFiles.h"
#include "app/TextItems.h"
#include "app/modFunc.h"
#include "buffer/Buffer.h"
#include "buffer/BufferHistory.h"
#include "buffer/ReferenceImage.h"
#include "buffer/HexText.h"
#include "link/Busy.h"
#include "link/Detection.h"
#include "link/Transport.h"
#include "link/WaitLoop.h"
#include "ui/ElidedLabel.h"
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
  FitScreen();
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
    QList<QAction*> actions;
    for (const Item& item : items) {
      if (!item.handler) {
        separator = menu->addSeparator();
        continue;
      }
      QAction* action = menu->addAction(item.caption);
      actions << action;
      action->setShortcut(item.shortcut);
      // Every command could start a second exchange, change what the
      // running one works on, or stall its waits under a modal window.
      connect(action, &QAction::triggered, this, [this, handler = item.handler] {
        if (!RefusedWhileBusy()) (this->*handler)();
      });
    }
    return std::tuple{menu, separator, actions};
  };
  std::tie(fileMenu, FileS1, std::ignore) = addMenu("&File", {{"&Load", &mdiMain::FileLoad_Click},
                                                 {"Open &Job...", &mdiMain::FileOpenJob_Click},
                                                 {"&Save", &mdiMain::FileSave_Click},
                                                 {"-", nullptr},
                                                 {"E&xit", &mdiMain::FileExit_Click}});
  // The editor's commands show their keys, which belong to the editor: the
  // same keys here too would make each of them ambiguous while it has focus.
  QList<QAction*> buffer;
  std::tie(bufferMenu, std::ignore, buffer) = addMenu("&Buffer", {{"&Edit", &mdiMain::BufferEdit_Click},
                                   {"&Clear", &mdiMain::BufferClear_Click},
                                   {"Fill", &mdiMain::BufferFill_Click},
                                   {"Co&mpare with File...", &mdiMain::BufferCompare_Click},
                                   {"-", nullptr},
                                   {"&Undo\tCtrl+Z", &mdiMain::BufferUndo_Click},
                                   {"&Redo\tCtrl+Shift+Z", &mdiMain::BufferRedo_Click},
                                   {"&Find...\tCtrl+F", &mdiMain::BufferFind_Click},
                                   {"Find &Next\tF3", &mdiMain::BufferFindNext_Click},
                                   {"&Go To...\tCtrl+G", &mdiMain::BufferGoTo_Click}});
  // Enabled as in the editor's own menu.
  connect(bufferMenu, &QMenu::aboutToShow, this, [undo = buffer.value(4), redo = buffer.value(5)] {
    undo->setEnabled(BufferHistory::UndoCount() > 0);
    redo->setEnabled(BufferHistory::RedoCount() > 0);
  });
  addMenu("&Device", {{"Select", &mdiMain::DeviceSelect_Click},
                      {"Function", &mdiMain::DeviceFunction_Click},
                      {"Station...", &mdiMain::DeviceStation_Click}});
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
  // On a small screen the panels' least widths shrink with it, so that the
  // status bar never makes the window wider than the screen.
  const QScreen* where = screen();
  const int room = where ? where->availableGeometry().width() - 40 : 720;
  const qreal scale = std::clamp(room / 720.0, 0.25, 1.0);
  filePanel = new ElidedLabel(design[3].text, this);
  for (int i = 0; i < 4; ++i) {
    QLabel* label = i < 3 ? new QLabel(design[i].text, this) : filePanel;
    if (i < 3) panels[i] = label;
    // A file name or a port path is shown as typed, never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setToolTip(design[i].tip);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setMinimumWidth(int(60 * design[i].stretch * scale));
    statusBar()->addWidget(label, design[i].stretch);
  }
  BufferHistory::SetFileLabel(filePanel->Text());
}

void mdiMain::FitScreen() {
  const QSize wanted(900, 650);
  const QScreen* where = screen();
  if (!where) {
    resize(wanted);
    return;
  }
  // Room kept for the frame the window system adds around it.
  const QSize room = where->availableGeometry().size() - QSize(16, 48);
  resize(wanted.boundedTo(room).expandedTo(minimumSizeHint().boundedTo(room)));
}

void mdiMain::SetPanel(int panel, const QString& text) {
  if (panel != 4) {
    panels[panel - 1]->setText(text);
    return;
  }
  filePanel->SetText(text);
  // What the panel said goes with the buffer's history, for an undo to bring back.
  BufferHistory::SetFileLabel(text);
}

QString mdiMain::PanelText(int panel) const { return panel == 4 ? filePanel->Text() : panels[panel - 1]->text(); }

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
  // quorven.cfg keeps the device the user selected, not the job's.
  EndJob();
  const auto problem = SaveSettings();
  if (!problem) return true;
  MsgBox(this, "The settings could not be saved.\n\n" + problem->Message(), "Settings Not Saved",
         QMessageBox::Critical);
  return false;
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
  if (RefusedWhileBusy() || !MayCloseWithBuffer()) {
    event->ignore();
    return;
  }
  MDIForm_Unload();
  if (cm->isOpen()) cm->close();
  QMainWindow::closeEvent(event);
}

bool mdiMain::MayCloseWithBuffer() {
  if (!modFunc::HasUnsavedChanges()) return true;
  switch (AskSaveDiscardCancel(this, "The buffer has changes that were not saved. Save them before closing?",
                               "Unsaved Changes")) {
    case QMessageBox::Save:
      FileSave_Click();
      // A save the user cancelled, or one that failed, keeps the changes
      // unsaved, and the program with them.
      return !modFunc::HasUnsavedChanges();
    case QMessageBox::Discard:
      return true;
    default:
      return false;
  }
}

void mdiMain::FileExit_Click() { close(); }

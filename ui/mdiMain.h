#pragma once
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <optional>

#include "app/RecentFiles.h"
#include "app/modFunc.h"
#include "production/Job.h"

class QLabel;
class QMenu;
class QMdiArea;
class QSerialPort;
class QTimer;
class QAction;
class ElidedLabel;
class frmBuffer;

// The frame of the program: menus, status bar, the buffer editor as its one
// child window, and the serial port and timer the link borrows.
class mdiMain : public QMainWindow {
  Q_OBJECT

public:
  mdiMain();
  ~mdiMain() override;

  // The one main window, for the windows and operations that report to it.
  static mdiMain* Instance();

  void MDIForm_Load();
  void ConnectProgrammer();

  // Status bar panels 1 to 4.
  void SetPanel(int panel, const QString& text);
  QString PanelText(int panel) const;
  // Panels 2 and 3 from Devices(SelectedDevice).
  void ShowSelectedDevice();

  // The buffer editor: closes it if it is open and opens it afresh at address 0.
  void ShowBufferEditor();
  void CloseBufferEditor();
  // Activates the editor, if open, with the keyboard on its view.
  void FocusBufferEditor();
  frmBuffer* BufferEditor() const;

  // Loading and saving in one format, as File > Load and File > Save do once
  // the type is settled; each tells the user itself what went wrong.
  void OpenHexFile(const QString& fileName);
  void OpenBinFile(const QString& fileName);
  void SaveHexFile(const QString& fileName);
  void SaveBinFile(const QString& fileName);
  // File > Load from the load options on, for a file already chosen: a
  // dropped file and a recent entry take this way too.
  void LoadChosenFile(const QString& fileName);
  // The file named on the command line, loaded as a dropped one is (a job
  // file opened as File > Open Job... opens it).
  void OpenStartFile(const QString& fileName);
  // A job opened: its image in the buffer, its device and its Auto steps for
  // as long as it stays open; quorven.cfg and auto.cfg keep the user's. It
  // ends when another file is loaded, another device is selected, another
  // job is opened or the program ends. Each tells the user what went wrong.
  void OpenJobFile(const QString& jobPath);
  void EndJob();
  // The open job; nothing when none is.
  const Job* OpenedJob() const { return job ? &job->job : nullptr; }
  // True, once a message box on parent has said why, when the open job may
  // not run now: its file, its device's record, its image on disk or the
  // buffer is no longer the job's. False when no job is open.
  bool JobRefusesRun(QWidget* parent);
  const modFunc::RecentFiles& Recent() const { return recent; }
  // Kept up by the file commands: after a load or a save that worked, and
  // after a file dialog returned fileName (the next one opens in its folder).
  void NoteRecentFile(const QString& fileName);
  void NoteDialogFolder(const QString& fileName);
  // The function window's "Skip blank blocks", kept with the recent files.
  void NoteSkipBlankBlocks(bool skip);

  // What the status bar says when a command or a close is refused because an
  // exchange with the programmer is in progress, and for how long.
  static constexpr const char* BusyMessage =
      "The programmer is busy: wait until the operation has ended, then try again.";
  static constexpr int BusyMessageMs = 5000;

  QMdiArea* mdiArea() const { return area; }
  QSerialPort* Port() const { return cm; }
  QTimer* TimeBase() const { return totmr; }

  void FileLoad_Click();
  void FileOpenJob_Click();
  void FileSave_Click();
  // Entry index (0: the most recent) of the File menu's recent files.
  void FileRecent_Click(int index);
  void FileExit_Click();
  void BufferEdit_Click();
  void BufferClear_Click();
  void BufferFill_Click();
  void BufferCompare_Click();
  // The editor's own commands, from the menu bar; they open the editor
  // first when it is not open.
  void BufferUndo_Click();
  void BufferRedo_Click();
  void BufferFind_Click();
  void BufferFindNext_Click();
  void BufferGoTo_Click();
  void DeviceSelect_Click();
  void DeviceFunction_Click();
  // A production job's station window, beside this one.
  void DeviceStation_Click();
  void OptionsEditAuto_Click();
  void OptionsSettings_Click();
  void HelpContents_Click();
  void HelpAbout_Click();

protected:
  void closeEvent(QCloseEvent* event) override;
  // One local file dropped on the window loads as File > Load would.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  void BuildMenus();
  void BuildStatusBar();
  // Writes the settings; false (after telling the user) when that failed.
  bool MDIForm_Unload();
  // Asks about changes to the buffer that were not saved; false when the
  // program is to stay open.
  bool MayCloseWithBuffer();
  // The editor's command, on the editor opened if need be.
  void EditorCommand(QAction* frmBuffer::*command);
  // Not larger than the screen it opens on, status bar included.
  void FitScreen();
  // The recent entries of the File menu, between Save and FileS1.
  void ShowRecentFiles();
  // A dropped or started file: a job opens as one, anything else loads.
  void OpenDataOrJobFile(const QString& fileName);
  void KeepRecentFiles();
  // True when the window takes a dropped file: the link is not busy and no
  // modal window is open.
  bool TakesCommands() const;
  // True, after saying so in the status bar, while the link is busy.
  bool RefusedWhileBusy();

  QMdiArea* area;
  QSerialPort* cm;
  QTimer* totmr;
  QLabel* panels[3];
  ElidedLabel* filePanel;
  QMenu* bufferMenu = nullptr;
  QPointer<QWidget> bufferEditor;
  QMenu* fileMenu = nullptr;
  QAction* FileS1 = nullptr;
  QList<QAction*> recentActions;
  modFunc::RecentFiles recent;
  // What the open job replaced, given back when it ends.
  struct JobSession {
    Job job;
    QString path;
    int16_t userDevice = 0;
    int16_t userAutoCount = 0;
    std::array<int16_t, modFunc::MaxAutoSteps + 1> userAutoSteps{};
  };
  std::optional<JobSession> job;
};

#pragma once
#include <QMainWindow>
#include <QPointer>

class QLabel;
class QMdiArea;
class QSerialPort;
class QTimer;
class QAction;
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
  frmBuffer* BufferEditor() const;

  // Loading and saving in one format, as File > Load and File > Save do once
  // the type is settled; each tells the user itself what went wrong.
  void OpenHexFile(const QString& fileName);
  void OpenBinFile(const QString& fileName);
  void SaveHexFile(const QString& fileName);
  void SaveBinFile(const QString& fileName);

  // What the status bar says when a command or a close is refused because an
  // exchange with the programmer is in progress, and for how long.
  static constexpr const char* BusyMessage =
      "The programmer is busy: wait until the operation has ended, then try again.";
  static constexpr int BusyMessageMs = 5000;

  QMdiArea* mdiArea() const { return area; }
  QSerialPort* Port() const { return cm; }
  QTimer* TimeBase() const { return totmr; }

  void FileLoad_Click();
  void FileSave_Click();
  void FileExit_Click();
  void BufferEdit_Click();
  void BufferClear_Click();
  void BufferFill_Click();
  void BufferCompare_Click();
  void DeviceSelect_Click();
  void DeviceFunction_Click();
  void OptionsEditAuto_Click();
  void OptionsSettings_Click();
  void HelpContents_Click();
  void HelpAbout_Click();

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void BuildMenus();
  void BuildStatusBar();
  // Writes the settings; false (after telling the user) when that failed.
  bool MDIForm_Unload();
  // True, after saying so in the status bar, while the link is busy.
  bool RefusedWhileBusy();

  QMdiArea* area;
  QSerialPort* cm;
  QTimer* totmr;
  QLabel* panels[4];
  QPointer<QWidget> bufferEditor;
};

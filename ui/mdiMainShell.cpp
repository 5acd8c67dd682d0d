#include "ui/frmAbout.h"
#include "ui/frmHelp.h"
#include "ui/frmSelectDevice.h"
#include "ui/frmSettings.h"
#include "ui/mdiMain.h"

void mdiMain::DeviceSelect_Click() {
  frmSelectDevice dialog(*this);
  dialog.exec();
}

void mdiMain::OptionsSettings_Click() {
  {
    frmSettings dialog(this);
    dialog.exec();
  }
  // Whichever button closed the dialog, the port is tried at once.
  ConnectProgrammer();
}

void mdiMain::HelpContents_Click() {
  frmHelp help(this);
  help.exec();
}

void mdiMain::HelpAbout_Click() {
  frmAbout about(this, frmAbout::About);
  about.exec();
}

#include "ui/mdiMain.h"

void mdiMain::DeviceSelect_Click() {}
void mdiMain::OptionsSettings_Click() { ConnectProgrammer(); }
void mdiMain::HelpContents_Click() {}
void mdiMain::HelpAbout_Click() {}

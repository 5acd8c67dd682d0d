#include "ui/mdiMain.h"

void mdiMain::DeviceFunction_Click() {}
void mdiMain::OptionsEditAuto_Click() {}

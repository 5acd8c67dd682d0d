/*
 * Three click handlers with empty bodies; calling one changes nothing.
 */
#include "ui/mdiMain.h"

void mdiMain::DeviceSelect_Click() {}
void mdiMain::DeviceFunction_Click() {}
void mdiMain::OptionsEditAuto_Click() {}

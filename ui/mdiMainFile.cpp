#include "ui/mdiMain.h"

void mdiMain::FileLoad_Click() {}
void mdiMain::FileSave_Click() {}

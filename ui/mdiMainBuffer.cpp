#include "ui/mdiMain.h"

void mdiMain::BufferEdit_Click() {}
void mdiMain::BufferClear_Click() {}
void mdiMain::BufferFill_Click() {}
void mdiMain::ShowBufferEditor() {}
void mdiMain::CloseBufferEditor() {}
frmBuffer* mdiMain::BufferEditor() const { return nullptr; }

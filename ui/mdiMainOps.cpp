#include "ui/frmEditAuto.h"
#include "ui/frmFunction.h"
#include "ui/mdiMain.h"

void mdiMain::DeviceFunction_Click() {
  // Lives until exec() returns, which cannot happen while one of its own
  // handlers is still running below it, also after a Read has closed it.
  frmFunction window(this);
  window.exec();
}

void mdiMain::OptionsEditAuto_Click() {
  frmEditAuto editor(this);
  editor.exec();
}

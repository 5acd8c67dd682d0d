#include "ui/MsgBox.h"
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
  // Edited, the job's steps would be saved as the user's own sequence.
  if (job) {
    MsgBox(this,
           QString("The job %1 is open: Auto runs its steps, and auto.cfg keeps your own sequence.\n\nLoad a file or"
                   " select a device to end the job, then edit the Auto sequence.")
               .arg(job->job.name),
           "Edit Auto", QMessageBox::Information);
    return;
  }
  frmEditAuto editor(this);
  editor.exec();
}

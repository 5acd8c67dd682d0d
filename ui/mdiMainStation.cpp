#include <QFileDialog>

#include "ui/frmStation.h"
#include "ui/mdiMain.h"

void mdiMain::DeviceStation_Click() {
  const QString job = QFileDialog::getOpenFileName(this, "Station: Open Job", recent.Folder(),
                                                   "Production jobs (*.qjob);;All files (*)");
  if (job.isEmpty()) return;
  NoteDialogFolder(job);
  std::unique_ptr<frmStation> window = frmStation::Open({job, {}, {}, false, {}}, this);
  if (!window) return;
  // Its workers hold their own ports; this window's stays as it is.
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->show();
  window.release();
}

#include <QLineEdit>

#include "tests/screenshots/ShotRun.h"
#include "ui/frmBufferFill.h"
#include "ui/mdiMain.h"

// The fill dialog with a range typed in; the shot closes it without filling.
QUORVEN_SHOT("buffer-fill") {
  run.SaveModal([&] { run.Main().BufferFill_Click(); },
                [](QWidget* modal) {
                  if (auto* dialog = qobject_cast<frmBufferFill*>(modal)) {
                    dialog->txtFillWith->setText("00");
                    dialog->txtStart->setText("0100");
                    dialog->txtLength->setText("10");
                  }
                });
}

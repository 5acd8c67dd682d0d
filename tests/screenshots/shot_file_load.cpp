#include <QLineEdit>

#include "tests/screenshots/ShotRun.h"
#include "ui/frmFileLoad.h"
#include "ui/mdiMain.h"

// The load options as File > Load shows them after a .hex file was chosen,
// with a buffer address typed in; the shot cancels them.
QUORVEN_SHOT("file-load") {
  run.SaveModal(
      [&] {
        frmFileLoad options(&run.Main(), "chip.hex");
        options.exec();
      },
      [](QWidget* modal) {
        if (auto* options = qobject_cast<frmFileLoad*>(modal)) options->txtBuffer->setText("8000");
      });
}

#include <QListWidget>
#include <QPushButton>

#include "tests/screenshots/ShotRun.h"
#include "ui/frmFunction.h"
#include "ui/mdiMain.h"

// The function window after a Blank check of the erased chip in the unit.
QUORVEN_SHOT("function") {
  run.SaveModal([&] { run.Main().DeviceFunction_Click(); },
                [](QWidget* modal) {
                  if (auto* window = qobject_cast<frmFunction*>(modal)) {
                    window->listFunction->setCurrentRow(RowOf(Operation::Blank));
                    window->cmdRun->click();
                  }
                });
}

#include <QListWidget>

#include "tests/screenshots/ShotRun.h"
#include "ui/frmEditAuto.h"
#include "ui/mdiMain.h"

// The auto-sequence editor on the stored sequence, a step highlighted on
// each side; the shot closes it without storing.
QUORVEN_SHOT("edit-auto") {
  run.SaveModal([&] { run.Main().OptionsEditAuto_Click(); },
                [](QWidget* modal) {
                  if (auto* editor = qobject_cast<frmEditAuto*>(modal)) {
                    editor->lstIn->setCurrentRow(2);
                    editor->lstOut->setCurrentRow(1);
                  }
                });
}

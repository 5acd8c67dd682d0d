#include <QLineEdit>

#include "tests/screenshots/ShotRun.h"
#include "ui/frmBuffer.h"
#include "ui/frmGoTo.h"
#include "ui/mdiMain.h"

// Go To with an address typed in; the shot closes it without going.
QUORVEN_SHOT("go-to") {
  run.Main().BufferEdit_Click();
  frmBuffer* editor = run.Main().BufferEditor();
  if (!editor) return run.Save(nullptr);
  run.SaveModal([&] { editor->EditGoTo->trigger(); },
                [](QWidget* modal) {
                  if (auto* dialog = qobject_cast<frmGoTo*>(modal)) dialog->txtAddress->setText("1A40");
                });
  run.Main().CloseBufferEditor();
}

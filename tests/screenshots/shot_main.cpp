#include "tests/screenshots/ShotRun.h"
#include "ui/mdiMain.h"

// The main window as it is most of the time: after detection, with the
// buffer editor open.
QUORVEN_SHOT("main") {
  run.Main().BufferEdit_Click();
  ShotRun::Settle();
  run.Save(&run.Main());
  run.Main().CloseBufferEditor();
}

#include "tests/screenshots/ShotRun.h"
#include "ui/mdiMain.h"

// Closing it runs detection again; its message box is answered and listed.
QUORVEN_SHOT("settings") {
  run.SaveModal([&] { run.Main().OptionsSettings_Click(); });
}

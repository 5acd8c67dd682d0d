/*
 * Saves the modal window that HelpAbout_Click() raises, then closes it.
 */
#include "tests/screenshots/ShotRun.h"
#include "ui/mdiMain.h"

QUORVEN_SHOT("about") {
  run.SaveModal([&] { run.Main().HelpAbout_Click(); });
}

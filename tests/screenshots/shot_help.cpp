/*
 * Saves the modal window that HelpContents_Click opens as the help shot.
 */
#include "tests/screenshots/ShotRun.h"
#include "ui/mdiMain.h"

QUORVEN_SHOT("help") {
  run.SaveModal([&] { run.Main().HelpContents_Click(); });
}

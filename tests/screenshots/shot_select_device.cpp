/*
 * Saves the modal window that DeviceSelect_Click opens as the select-device shot.
 */
#include "tests/screenshots/ShotRun.h"
#include "ui/mdiMain.h"

QUORVEN_SHOT("select-device") {
  run.SaveModal([&] { run.Main().DeviceSelect_Click(); });
}

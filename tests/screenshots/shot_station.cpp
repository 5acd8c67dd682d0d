#include "tests/screenshots/ShotRun.h"
#include "tests/screenshots/StationShot.h"
#include "ui/StationTile.h"
#include "ui/frmStation.h"

// The station window after a round on three of its four units: two chips
// passed, one failed its write at 0100, and the fourth socket not started.
QUORVEN_SHOT("station") {
  const StationShot station({{}, {}, {"--w-error", "0x100"}, {}});
  if (!station.Failure().isEmpty()) {
    qWarning("%s", qPrintable(station.Failure()));
    return run.Save(nullptr);
  }
  const std::unique_ptr<frmStation> window = station.Window(false);
  window->show();
  ShotRun::Settle();
  for (int k : {0, 1, 2}) window->StartTile(k);
  if (!StationShot::WaitUntilIdle(*window)) return run.Save(nullptr);
  ShotRun::Settle();
  run.Save(window.get());
  window->Tiles()[2]->Acknowledge();
  window->close();
}

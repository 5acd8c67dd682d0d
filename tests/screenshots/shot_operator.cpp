#include <QGuiApplication>
#include <QInputDialog>
#include <QScreen>

#include "tests/screenshots/ShotRun.h"
#include "tests/screenshots/StationShot.h"
#include "ui/frmStation.h"

// Operator mode after a round on three units, the job asking for the
// operator's name: the whole screen, with Start, Stop, Help and Exit only.
QUORVEN_SHOT("operator") {
  const StationShot station({{}, {"--w-error", "0x100"}, {}}, {"--operator-required"});
  if (!station.Failure().isEmpty()) {
    qWarning("%s", qPrintable(station.Failure()));
    return run.Save(nullptr);
  }
  const std::unique_ptr<frmStation> window = station.Window(true);
  window->showMaximized();
  // Without a window manager nobody maximises it: the screen's size is given.
  window->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
  ShotRun::Settle();
  run.Answer([](QWidget* modal) {
    if (auto* dialog = qobject_cast<QInputDialog*>(modal)) {
      dialog->setTextValue("Ana");
      dialog->accept();
    } else {
      modal->close();
    }
  });
  window->StartAll();
  if (!StationShot::WaitUntilIdle(*window)) return run.Save(nullptr);
  ShotRun::Settle();
  run.Save(window.get());
  // Leaving operator mode would ask for the administrator's password: the window just goes.
}

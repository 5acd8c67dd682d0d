#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "ops/OperationTable.h"
#include "tests/screenshots/ShotRun.h"
#include "ui/frmFunction.h"
#include "ui/mdiMain.h"

// The function window half-way through a Verify, its Close button reading
// Stop; taken while the run goes on, which then ends by itself.
QUORVEN_SHOT("function-running") {
  bool opened = false;
  run.Answer([&](QWidget* modal) {
    opened = true;
    auto* window = qobject_cast<frmFunction*>(modal);
    if (!window) {
      modal->close();
      return;
    }
    window->listFunction->setCurrentRow(RowOf(Operation::Verify));
    bool taken = false;
    QTimer probe;
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
      const int progress = window->lblProgress->text().chopped(1).toInt();
      if (taken || progress < 30) return;
      taken = true;
      run.Save(window);
    });
    probe.start();
    window->cmdRun->click();
    if (!taken) run.Save(nullptr);
    window->reject();
  });
  run.Main().DeviceFunction_Click();
  if (!opened) run.Save(nullptr);
}

/*
 * Opens the program's main window or its station window and hands it to the caller, who then owns
 * it; a null pointer means that it did not open.
 */
#include "ui/Startup.h"

#include <QDir>

#include "app/SettingsFiles.h"
#include "app/StationStart.h"
#include "app/TextItems.h"
#include "app/modFunc.h"
#include "link/ParamTable.h"
#include "ui/MsgBox.h"
#include "ui/frmStation.h"
#include "ui/mdiMain.h"

namespace modFunc {

std::unique_ptr<mdiMain> Main() {
  AppPath = QDir::currentPath();
  // A problem here returns before the parameter table is filled or a window exists, so nothing has
  // to be undone.
  if (const auto problem = LoadSettingsFiles(true)) {
    MsgBox(nullptr, "QUORVEN cannot start.\n\n" + problem->Message(), "Start-up Error", QMessageBox::Critical);
    return nullptr;
  }
  InitParamTable();
  auto window = std::make_unique<mdiMain>();
  window->MDIForm_Load();
  window->show();
  return window;
}

std::unique_ptr<frmStation> StationMain(const StationStart& start) {
  std::unique_ptr<frmStation> window =
      frmStation::Open({start.jobPath, start.ports, start.historyPath, start.operatorMode, {}});
  if (!window) return nullptr;
  if (start.operatorMode)
    window->showMaximized();
  else
    window->show();
  return window;
}

}  // namespace modFunc

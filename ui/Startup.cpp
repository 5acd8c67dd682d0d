#include "ui/Startup.h"

#include <QDir>

#include "app/SettingsFiles.h"
#include "app/TextItems.h"
#include "app/modFunc.h"
#include "link/ParamTable.h"
#include "ui/MsgBox.h"
#include "ui/mdiMain.h"

namespace modFunc {

std::unique_ptr<mdiMain> Main() {
  AppPath = QDir::currentPath();
  // The catalogue reads as many records as the settings count.
  std::optional<Problem> problem = LoadSettings();
  if (!problem) problem = LoadCatalogue();
  if (!problem) problem = LoadAuto();
  if (problem) {
    MsgBox(nullptr, "QUORVEN cannot start.\n\n" + problem->Message(), "Start-up Error", QMessageBox::Critical);
    return nullptr;
  }
  InitParamTable();
  auto window = std::make_unique<mdiMain>();
  window->MDIForm_Load();
  window->show();
  return window;
}

}  // namespace modFunc

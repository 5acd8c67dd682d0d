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

}  // namespace modFunc

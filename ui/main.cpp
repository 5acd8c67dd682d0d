#include <QApplication>

#include "ui/Startup.h"
#include "ui/mdiMain.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  // No application display name: Qt would append it to every window title.
  std::unique_ptr<mdiMain> window = modFunc::Main();
  if (!window) return 1;
  return app.exec();
}

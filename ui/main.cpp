#include <QApplication>
#include <QDir>
#include <QIcon>

#include "ui/Startup.h"
#include "ui/mdiMain.h"

// Every size of the program's icon that the resource holds.
static QIcon ProgramIcon() {
  QIcon icon;
  const QDir sizes(QStringLiteral(":/icons"));
  for (const QString& name : sizes.entryList(QDir::Files)) icon.addFile(sizes.filePath(name));
  return icon;
}

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  // No application display name: Qt would append it to every window title.
  QApplication::setWindowIcon(ProgramIcon());
  // Wayland compositors find the menu entry, and with it the icon, by this name.
  QGuiApplication::setDesktopFileName(QStringLiteral(QUORVEN_APP_ID));
  std::unique_ptr<mdiMain> window = modFunc::Main();
  if (!window) return 1;
  return app.exec();
}

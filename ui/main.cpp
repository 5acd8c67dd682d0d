#include <QApplication>
#include <QDir>
#include <QIcon>
#include <cstdio>
#include <cstring>

#include "app/StartArguments.h"
#include "app/StationSettings.h"
#include "app/StationStart.h"
#include "ui/MsgBox.h"
#include "ui/Startup.h"
#include "ui/frmStation.h"
#include "ui/mdiMain.h"

// Every size of the program's icon that the resource holds.
static QIcon ProgramIcon() {
  QIcon icon;
  const QDir sizes(QStringLiteral(":/icons"));
  for (const QString& name : sizes.entryList(QDir::Files)) icon.addFile(sizes.filePath(name));
  return icon;
}

int main(int argc, char* argv[]) {
  // Both before the toolkit starts, which needs a display and aborts without one.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::puts("quorven " QUORVEN_VERSION);
    return 0;
  }
  if (!modFunc::DisplayReachable(qEnvironmentVariable("QT_QPA_PLATFORM"), qEnvironmentVariable("DISPLAY"),
                                 qEnvironmentVariable("WAYLAND_DISPLAY"))) {
    std::fputs("quorven: no display found (DISPLAY and WAYLAND_DISPLAY are not set): QUORVEN is a desktop program "
               "and needs one.\n",
               stderr);
    return 1;
  }
  QApplication app(argc, argv);
  // No application display name: Qt would append it to every window title.
  QApplication::setWindowIcon(ProgramIcon());
  // Wayland compositors find the menu entry, and with it the icon, by this name.
  QGuiApplication::setDesktopFileName(QStringLiteral(QUORVEN_APP_ID));
  // The station settings sit beside quorven.cfg, in the folder QUORVEN starts in.
  if (const auto station = modFunc::StationStartFor(QApplication::arguments().mid(1),
                                                    QDir::current().filePath(modFunc::StationSettingsName))) {
    if (!*station) {
      const Problem& fault = station->Fault();
      std::fprintf(stderr, "quorven: %s\n", qPrintable(fault.OneLine()));
      // A bad settings file is the administrator's to mend, not a misused command line,
      // and a program started from the desktop's menu has no terminal to say so.
      if (fault.path.isEmpty())
        std::fprintf(stderr, "%s\n", modFunc::StationUsage);
      else
        MsgBox(nullptr, "QUORVEN cannot start.\n\n" + fault.Message(), "Start-up Error", QMessageBox::Critical);
      return 2;
    }
    const std::unique_ptr<frmStation> window = modFunc::StationMain(**station);
    return window ? app.exec() : 1;
  }
  const modFunc::StartArguments start = modFunc::ParseStartArguments(QApplication::arguments().mid(1));
  if (start.kind == modFunc::StartArguments::Version) {
    std::puts("quorven " QUORVEN_VERSION);
    return 0;
  }
  if (start.kind == modFunc::StartArguments::Misuse) {
    std::fprintf(stderr, "%s\n", modFunc::StartUsage);
    return 2;
  }
  std::unique_ptr<mdiMain> window = modFunc::Main();
  if (!window) return 1;
  if (!start.file.isEmpty()) window->OpenStartFile(start.file);
  return app.exec();
}

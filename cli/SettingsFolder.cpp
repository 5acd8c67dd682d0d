/*
 * Finds the folder of the settings files by trying the possible places in a fixed order and
 * returning the first that fits, or a problem that tells the user what to do. Nothing is created
 * or read.
 */
#include "cli/SettingsFolder.h"

#include <QDir>
#include <QFileInfo>

namespace {
// A folder that happens to be called quorven.cfg does not count.
bool HoldsSettings(const QString& folder) { return QFileInfo(QDir(folder).filePath("quorven.cfg")).isFile(); }
}  // namespace

QString LauncherFolder() {
  // An unset variable reads as an empty string, which is not absolute, so it too leads to the home
  // folder.
  const QString data = qEnvironmentVariable("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is to be ignored, as the launcher ignores it.
  if (QDir::isAbsolutePath(data)) return QDir(data).filePath("quorven");
  return QDir(QDir::homePath()).filePath(".local/share/quorven");
}

Result<QString> FindSettingsFolder(const QString& given) {
  // A given folder only has to exist, and when it does not, the other places are not tried.
  if (!given.isEmpty()) {
    const QString folder = QDir(given).absolutePath();
    if (QFileInfo(folder).isDir()) return folder;
    return Problem(folder + ": no such folder");
  }
  const QString here = QDir::currentPath();
  if (HoldsSettings(here)) return here;
  const QString launcher = LauncherFolder();
  if (HoldsSettings(launcher)) return launcher;
  return Problem(QString("No quorven.cfg in the working directory (%1) nor in the window program's folder (%2). Run"
                         " the window program once to make its files, or name the folder that holds them with"
                         " --folder DIR.")
                     .arg(QDir::toNativeSeparators(here), QDir::toNativeSeparators(launcher)));
}

#pragma once
#include <QString>
#include <optional>

// Where the command line takes quorven.cfg, quorven.dev and auto.cfg from:
// --folder when given; else the working directory when it holds
// quorven.cfg; else the folder the launcher gives the window program,
// $XDG_DATA_HOME/quorven (~/.local/share/quorven when XDG_DATA_HOME is not
// an absolute path). Nothing, with a message naming every place looked at,
// when none of them holds the files.
std::optional<QString> FindSettingsFolder(const QString& given, QString* error);

// The launcher's folder, whether it exists or not.
QString LauncherFolder();

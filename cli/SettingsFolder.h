#pragma once
#include <QString>

#include "app/Problem.h"

// Where the command line takes quorven.cfg, quorven.dev and auto.cfg from:
// --folder when given; else the working directory when it holds
// quorven.cfg; else the folder the launcher gives the window program,
// $XDG_DATA_HOME/quorven (~/.local/share/quorven when XDG_DATA_HOME is not
// an absolute path). When none of them holds the files, the message names
// every place looked at.
Result<QString> FindSettingsFolder(const QString& given);

// The launcher's folder, whether it exists or not.
QString LauncherFolder();

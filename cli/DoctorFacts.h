#pragma once
#include <QString>
#include <QStringList>

#include "cli/DoctorChecks.h"

// Where the facts are looked up; a test points these at a made-up tree.
struct DoctorPlaces {
  QString sys = "/sys";
  QString proc = "/proc";
  QStringList lockDirs{"/var/lock", "/run/lock"};
  QStringList ruleDirs{"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/lib/udev/rules.d", "/lib/udev/rules.d"};
};

// The facts about this computer: the serial ports given (none: every port
// the system lists), the running user and the folder the command line reads.
DoctorFacts GatherDoctorFacts(const QString& folder, QStringList devices = {}, const DoctorPlaces& places = {});

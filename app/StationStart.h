#pragma once
#include <QString>
#include <QStringList>
#include <optional>

#include "app/Problem.h"

namespace modFunc {

// quorven --station JOB or --operator JOB, with [--port P ...] [--history FILE]:
// the window program opens the station window for the job alone.
struct StationStart {
  QString jobPath;
  QStringList ports;
  QString historyPath;
  // --operator: maximised, locked, left only with the administrator's password.
  bool operatorMode = false;
};

// Nothing when the arguments ask for no station; a problem when they ask
// for one wrongly.
std::optional<Result<StationStart>> ParseStationStart(const QStringList& args);

// As ParseStationStart; without station arguments, operator mode on the
// operator_job of the station settings at settingsPath when they name one,
// whatever else the command line says: a bench set up by its administrator
// opens locked however the program is launched.
std::optional<Result<StationStart>> StationStartFor(const QStringList& args, const QString& settingsPath);

constexpr const char* StationUsage =
    "Usage: quorven --station JOB | --operator JOB [--port P ...] [--history FILE]";

}  // namespace modFunc

#pragma once
#include <QString>

#include "app/Problem.h"

namespace modFunc {

// The bench's own settings, in "station.cfg" beside quorven.cfg: written by
// the installer or an administrator, never by the program, one `name=value`
// a line (blank lines and lines starting with # are left alone).
struct StationSettings {
  // start_key: one more key that starts every tile, as a foot switch sends it
  // ("F12"), in QKeySequence's portable text; empty for none.
  QString startKey;
  // operator_job: the job quorven opens in operator mode when started without
  // station arguments, as an absolute path; empty for none.
  QString operatorJob;
};

constexpr const char* StationSettingsName = "station.cfg";

// The settings of the file at path, relative paths taken from its folder; the
// defaults when there is no such file.
Result<StationSettings> ReadStationSettings(const QString& path);

}  // namespace modFunc

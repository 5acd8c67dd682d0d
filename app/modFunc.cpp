/*
 * Holds the globals the program shares and looks up device records, which the search by name
 * counts from 1; the extra array element makes index MaxDevices valid.
 */
#include "app/modFunc.h"

#include <QDir>

namespace modFunc {

QString AppPath;
int16_t ComPort = 0;
int16_t DeviceCount = 0;
int16_t SelectedDevice = 0;
QString AppVersion;
QString AppDate;
std::array<DeviceInfo, MaxDevices + 1> Devices{};
int16_t AutoCount = 0;
std::array<int16_t, MaxAutoSteps + 1> AutoSteps{};
bool Connected = false;

const DeviceInfo& SelectedDeviceInfo() {
  // Static, so the returned reference outlives the call.
  static const DeviceInfo none;
  if (SelectedDevice < 0 || SelectedDevice > MaxDevices) return none;
  return Devices[SelectedDevice];
}

std::optional<int16_t> DeviceIndexNamed(const QString& name) {
  // The second bound keeps the index inside Devices whatever DeviceCount holds; of equal names the
  // lowest index wins.
  for (int k = 1; k <= DeviceCount && k <= MaxDevices; ++k)
    if (Devices[size_t(k)].Name.compare(name, Qt::CaseInsensitive) == 0) return int16_t(k);
  return std::nullopt;
}

QString AppFile(const QString& name) { return QDir::toNativeSeparators(AppPath + "/" + name); }

}  // namespace modFunc

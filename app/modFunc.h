#pragma once
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "app/DeviceInfo.h"

// The shared state of the program. The buffer, the parameter table and the
// link variables belong to the same module and live beside the code that
// owns them (buffer/Buffer.h, link/ParamTable.h, link/Transport.h).
namespace modFunc {

constexpr int MaxDevices = 50;
constexpr int MaxAutoSteps = 20;

extern QString AppPath;
extern int16_t ComPort;
extern int16_t DeviceCount;
extern int16_t SelectedDevice;
extern QString AppVersion;
extern QString AppDate;
extern std::array<DeviceInfo, MaxDevices + 1> Devices;
extern int16_t AutoCount;
extern std::array<int16_t, MaxAutoSteps + 1> AutoSteps;
extern bool Connected;

// Devices(SelectedDevice); the empty record when SelectedDevice names no entry.
const DeviceInfo& SelectedDeviceInfo();
// The catalogue index of the record named name (case-insensitive); nothing
// when no record has that name.
std::optional<int16_t> DeviceIndexNamed(const QString& name);

// AppPath joined with a file name by the platform's separator.
QString AppFile(const QString& name);

}  // namespace modFunc

// libFuzzer harness for the item reader of the settings, catalogue and
// auto-sequence files. The first byte picks the file; the rest is its content.
#include <cstddef>
#include <cstdint>

#include "app/SettingsFiles.h"
#include "app/TextItems.h"
#include "app/modFunc.h"

using namespace modFunc;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const QByteArray content(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  MaybeProblem problem;
  switch (data[0] % 3) {
    case 0:
      problem = LoadSettingsFrom(content, "quorven.cfg");
      if (ComPort < 1 || ComPort > 16 || DeviceCount < 0 || DeviceCount > MaxDevices || SelectedDevice < 0 ||
          SelectedDevice > MaxDevices)
        __builtin_trap();
      break;
    case 1:
      // Every count the settings file may give, including the limit.
      DeviceCount = int16_t((data[0] / 3) % (MaxDevices + 1));
      problem = LoadCatalogueFrom(content, "quorven.dev");
      break;
    default:
      problem = LoadAutoFrom(content, "auto.cfg");
      if (AutoCount < 0 || AutoCount > MaxAutoSteps) __builtin_trap();
      break;
  }
  if (problem && problem->text.isEmpty()) __builtin_trap();
  return 0;
}

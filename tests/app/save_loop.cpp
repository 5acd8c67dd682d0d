// Saves the settings and the auto sequence over and over, alternating
// between two contents, until it is killed. Used to show that a kill at any
// moment leaves each file whole.
#include <QCoreApplication>
#include <cstdio>

#include "app/SettingsFiles.h"
#include "app/modFunc.h"

using namespace modFunc;

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  if (argc < 2) return 2;
  AppPath = argv[1];
  AppVersion = "1.0";
  AppDate = "18/12/2026";
  for (long round = 0;; ++round) {
    const bool odd = round % 2;
    ComPort = odd ? 16 : 1;
    DeviceCount = odd ? 50 : 17;
    SelectedDevice = odd ? 49 : 2;
    AutoCount = odd ? 20 : 4;
    for (int k = 1; k <= AutoCount; ++k) AutoSteps[k] = int16_t(odd ? 5 : k);
    if (SaveSettings() || SaveAuto()) return 1;
    if (round == 1) {
      std::puts("saving");
      std::fflush(stdout);
    }
  }
}

#pragma once
#include <memory>

class frmStation;
class mdiMain;

namespace modFunc {

// Reads the three files, fills the parameter table and opens the main
// window. When a file cannot be used it tells the user which one and why
// and returns nothing; nothing has been written then.
std::unique_ptr<mdiMain> Main();

struct StationStart;
// The station window of quorven --station or --operator, shown alone;
// nothing, after telling the user why, when it cannot open.
std::unique_ptr<frmStation> StationMain(const StationStart& start);

}  // namespace modFunc

#pragma once
#include <memory>

class mdiMain;

namespace modFunc {

// Reads the three files, fills the parameter table and opens the main
// window. When a file cannot be used it tells the user which one and why
// and returns nothing; nothing has been written then.
std::unique_ptr<mdiMain> Main();

}  // namespace modFunc

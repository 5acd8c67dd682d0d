#pragma once

namespace modFunc {

// True while an exchange with the programmer is in progress (an operation,
// a detection). Anything that could start a second exchange, close the port
// or end the program respects it: the main window's close event and menus,
// the command line's signal handler.
bool LinkBusy();

// Marks the link busy for its lifetime; scopes may nest.
class BusyScope {
public:
  BusyScope();
  ~BusyScope();
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
};

}  // namespace modFunc

#pragma once
#include <functional>

namespace modFunc {

// Runs the event loop until done() holds, sleeping between events (port
// input, timer ticks, user input) instead of spinning. Every wait of the
// program goes through here.
void WaitUntil(const std::function<bool()>& done);

}  // namespace modFunc

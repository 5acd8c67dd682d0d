#include "link/WaitLoop.h"

#include <QCoreApplication>

namespace modFunc {

void WaitUntil(const std::function<bool()>& done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace modFunc

#include "link/WaitLoop.h"

#include <QCoreApplication>

namespace modFunc {

namespace {
// A wait started from a handler that runs inside another wait would let two
// exchanges interleave on the one line; the busy guard is meant to make that
// impossible, and a debug build proves it.
int waitDepth = 0;
}  // namespace

void WaitUntil(const std::function<bool()>& done) {
  Q_ASSERT_X(waitDepth == 0, "WaitUntil", "a wait was started inside another wait");
  ++waitDepth;
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  --waitDepth;
}

}  // namespace modFunc

/*
 * Counts live scopes, so an inner one ending leaves the link busy.
 */
#include "link/Busy.h"

namespace modFunc {

namespace {
int busyDepth = 0;
}  // namespace

bool LinkBusy() { return busyDepth > 0; }

BusyScope::BusyScope() { ++busyDepth; }

BusyScope::~BusyScope() { --busyDepth; }

}  // namespace modFunc

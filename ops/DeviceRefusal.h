#pragma once
#include <optional>

#include "app/Problem.h"

// Why no operation may run on the selected device, in words a user can act
// on: none is selected, or its record lies outside the design; nothing when
// it may run. Both front ends refuse with it before anything is sent.
MaybeProblem DeviceRefusal();

#pragma once
#include <QString>

// Why no operation may run on the selected device, in words a user can act
// on: none is selected, or its record lies outside the design; empty when
// it may run. Both front ends refuse with it before anything is sent.
QString DeviceRefusal();

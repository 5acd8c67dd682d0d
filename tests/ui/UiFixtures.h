#pragma once
// The chip and the buffer bytes that several window tests start from.
#include <QByteArray>
#include <algorithm>
#include <cstdint>

#include "app/DeviceInfo.h"
#include "buffer/Buffer.h"

inline const DeviceInfo Chip{"AT89C52", "Atmel", "DIP", 1, 2048, 0, 0, 0};

inline void Put(int32_t address, const QByteArray& bytes) {
  std::copy(bytes.begin(), bytes.end(), modFunc::Buffer.begin() + address);
}

#pragma once
#include <QByteArray>
#include <QMessageBox>
#include <cstdint>

#include "app/DeviceInfo.h"
#include "buffer/Buffer.h"
#include "tests/support/ModalAnswerer.h"

// A 1 KiB chip of erase code 1, which the drills of late and stray replies run on.
inline const DeviceInfo Chip1K{"27C08", "", "", 1, 1024, 0, 0, 0};

// Filled into the buffer before a run, so that whatever the run stores there shows.
inline constexpr uint8_t Untouched = 0x5A;

inline const ModalAnswerer::Message CommunicationError{"Device Error", "Communication Error!", QMessageBox::Critical};

inline QByteArray BufferBytes(int from, int count) {
  return QByteArray(reinterpret_cast<const char*>(modFunc::Buffer.data()) + from, count);
}

#pragma once
#include <QByteArray>
#include <QMessageBox>
#include <cstdint>

#include "buffer/Buffer.h"
#include "tests/support/ModalAnswerer.h"

// Filled into the buffer before a run, so that whatever the run stores there shows.
inline constexpr uint8_t Untouched = 0x5A;

inline const ModalAnswerer::Message CommunicationError{"Device Error", "Communication Error!", QMessageBox::Critical};

inline QByteArray BufferBytes(int from, int count) {
  return QByteArray(reinterpret_cast<const char*>(modFunc::Buffer.data()) + from, count);
}

#pragma once
#include <array>
#include <cstdint>

#include "buffer/Buffer.h"

namespace modFunc {

// Buffer as the last file load or the last Read left it; at start the
// cleared buffer. The editor marks the bytes that differ from it, so the
// user sees what was changed since.
extern std::array<uint8_t, BufferSize> ReferenceImage;

// The reference becomes what Buffer holds now.
void SetReferenceImage();

// False for an address outside the buffer.
bool DiffersFromReference(int32_t address);

}  // namespace modFunc

#pragma once
#include <array>
#include <cstdint>

#include "buffer/Buffer.h"

namespace modFunc {

// Buffer as the last file load or the last Read left it; at start the
// cleared buffer. The editor marks the bytes that differ from it, so the
// user sees what was changed since.
extern std::array<uint8_t, BufferSize> ReferenceImage;

// Buffer as the last file load, Read or save left it; at start the cleared
// buffer. Kept beside the reference because a save is no new reference: the
// bytes changed since the load stay marked.
extern std::array<uint8_t, BufferSize> SavedImage;

// The reference becomes what Buffer holds now; so does the saved image, as
// Buffer now holds what a file or the chip holds.
void SetReferenceImage();

// After Buffer was written to a file.
void NoteBufferSaved();

// True when Buffer holds bytes that no load, Read or save has seen since:
// typed, filled, cleared, or taken back to a state that was never saved.
bool HasUnsavedChanges();

// False for an address outside the buffer.
bool DiffersFromReference(int32_t address);

}  // namespace modFunc

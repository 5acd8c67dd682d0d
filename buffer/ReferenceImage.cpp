/*
 * Keeps two full copies of Buffer, one to compare single bytes with and one to detect unsaved
 * work; a load refreshes both, a save only the second, so changed bytes stay marked.
 */
#include "buffer/ReferenceImage.h"

namespace modFunc {

namespace {

std::array<uint8_t, BufferSize> Cleared() {
  std::array<uint8_t, BufferSize> image;
  image.fill(0xFF);
  return image;
}

}  // namespace

std::array<uint8_t, BufferSize> ReferenceImage = Cleared();
std::array<uint8_t, BufferSize> SavedImage = Cleared();

void SetReferenceImage() {
  ReferenceImage = Buffer;
  SavedImage = Buffer;
}

void NoteBufferSaved() { SavedImage = Buffer; }

bool HasUnsavedChanges() { return Buffer != SavedImage; }

bool DiffersFromReference(int32_t address) {
  return address >= 0 && address < BufferSize && Buffer[address] != ReferenceImage[address];
}

}  // namespace modFunc

#include "buffer/BufferHistory.h"

#include <algorithm>
#include <deque>
#include <new>

#include "buffer/Buffer.h"
#include "buffer/ReferenceImage.h"

using modFunc::Buffer;
using modFunc::BufferSize;
using modFunc::ReferenceImage;
using modFunc::SavedImage;

namespace BufferHistory {

namespace {

using Image = std::array<uint8_t, BufferSize>;

// The bytes an image held from first on, where the step changed it. Taking a
// step back or again swaps them with the image, so one copy serves both ways.
struct Span {
  int32_t first = 0;
  std::vector<uint8_t> bytes;

  void SwapWith(Image& image) { std::swap_ranges(bytes.begin(), bytes.end(), image.begin() + first); }
};

struct Step {
  Span buffer;
  Span reference;
  Span saved;
  // The label on the other side of the step, swapped like the spans.
  QString label;
};

std::deque<Step> undoSteps;
std::vector<Step> redoSteps;
int openChanges = 0;
QString fileLabel;

// From the first to the last byte where the image differs from before.
Span Difference(const std::vector<uint8_t>& before, const Image& image) {
  const auto first = std::mismatch(before.begin(), before.end(), image.begin()).first;
  if (first == before.end()) return {};
  const auto last = std::mismatch(before.rbegin(), before.rend(), image.rbegin()).first.base();
  return {int32_t(first - before.begin()), std::vector<uint8_t>(first, last)};
}

template <typename From, typename To>
std::optional<int32_t> Move(From& from, To& to) {
  if (openChanges > 0 || from.empty()) return std::nullopt;
  Step step = std::move(from.back());
  from.pop_back();
  step.buffer.SwapWith(Buffer);
  step.reference.SwapWith(ReferenceImage);
  step.saved.SwapWith(SavedImage);
  std::swap(step.label, fileLabel);
  to.push_back(std::move(step));
  return to.back().buffer.first;
}

}  // namespace

Change::Change() : outermost(openChanges++ == 0) {
  if (!outermost) return;
  buffer.assign(Buffer.begin(), Buffer.end());
  reference.assign(ReferenceImage.begin(), ReferenceImage.end());
  saved.assign(SavedImage.begin(), SavedImage.end());
  label = fileLabel;
}

Change::~Change() {
  --openChanges;
  if (!outermost) return;
  try {
    Step step{Difference(buffer, Buffer), Difference(reference, ReferenceImage), Difference(saved, SavedImage),
              label};
    if (step.buffer.bytes.empty()) return;
    redoSteps.clear();
    undoSteps.push_back(std::move(step));
    if (int(undoSteps.size()) > Depth) undoSteps.pop_front();
  } catch (const std::bad_alloc&) {
    // Without room for this step the ones before no longer lead back to
    // what Buffer held: none is better than a wrong one.
    Forget();
  }
}

std::optional<int32_t> Undo() { return Move(undoSteps, redoSteps); }

std::optional<int32_t> Redo() { return Move(redoSteps, undoSteps); }

int UndoCount() { return int(undoSteps.size()); }

int RedoCount() { return int(redoSteps.size()); }

void Forget() {
  undoSteps.clear();
  redoSteps.clear();
}

void SetFileLabel(const QString& label) { fileLabel = label; }

const QString& FileLabel() { return fileLabel; }

}  // namespace BufferHistory

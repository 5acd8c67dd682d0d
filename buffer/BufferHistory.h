#pragma once
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// Undo and redo of the changes the program makes to Buffer. A change is
// whatever happens to Buffer, to the reference and saved images and to the
// file label, while a Change is
// held at the place that makes it; when the Change goes and Buffer differs
// from what it held before, that is one step. Changes held inside another
// belong to the outer one.
namespace BufferHistory {

// Steps kept; the oldest goes when one more is made.
constexpr int Depth = 100;

class Change {
 public:
  Change();
  ~Change();
  Change(const Change&) = delete;
  Change& operator=(const Change&) = delete;

 private:
  bool outermost;
  std::vector<uint8_t> buffer;
  std::vector<uint8_t> reference;
  std::vector<uint8_t> saved;
  QString label;
};

// Takes back the last step, or makes again the last one taken back, and
// returns the first address of Buffer it changed. Nothing when there is no
// such step, or while a change is being made. A new step drops every step
// taken back.
std::optional<int32_t> Undo();
std::optional<int32_t> Redo();

int UndoCount();
int RedoCount();

// Drops every step.
void Forget();

// The words that say where Buffer came from (the main window's file panel).
// A step keeps the words from before it, and taking it back brings them
// back, as making it again brings its own.
void SetFileLabel(const QString& label);
const QString& FileLabel();

}  // namespace BufferHistory

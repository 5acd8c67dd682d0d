/*
 * Splits a byte view into trimmed lines without copying, each call resuming where the last one
 * stopped, so the viewed bytes must outlive the walker.
 */
#include "files/RecordLines.h"

namespace modFunc {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool RecordLines::Next() {
  while (lineStart < file.size()) {
    qsizetype lineEnd = lineStart;
    while (lineEnd < file.size() && file[lineEnd] != '\r' && file[lineEnd] != '\n') ++lineEnd;
    const bool crlf = lineEnd + 1 < file.size() && file[lineEnd] == '\r' && file[lineEnd + 1] == '\n';
    ++lineNumber;

    qsizetype first = lineStart;
    qsizetype last = lineEnd;
    while (first < last && IsBlank(file[first])) ++first;
    while (last > first && IsBlank(file[last - 1])) --last;
    column = first - lineStart + 1;
    // After an unterminated last line this lies one past the size, which the loop test still takes
    // as the end.
    lineStart = lineEnd + (crlf ? 2 : 1);
    if (first < last) {
      text = file.sliced(first, last - first);
      return true;
    }
  }
  text = {};
  return false;
}

}  // namespace modFunc

#pragma once
#include <QByteArrayView>

namespace modFunc {

// Walks the lines of a text file of records, one record a line. CR LF, LF or
// CR each end a line; blanks (spaces and tabs) around a record are layout,
// and a line of nothing else holds no record and is passed over.
class RecordLines {
public:
  explicit RecordLines(QByteArrayView file) : file(file) {}

  // Moves to the next line that holds a record; false at the end of the file.
  bool Next();

  // The line's number, 1 for the file's first line, blank lines counted.
  qsizetype LineNumber() const { return lineNumber; }
  // Where the record starts on its line, 1 for the line's first character.
  qsizetype Column() const { return column; }
  // The record without the blanks around it; never empty after Next().
  QByteArrayView Text() const { return text; }

private:
  QByteArrayView file;
  qsizetype lineStart = 0;
  qsizetype lineNumber = 0;
  qsizetype column = 0;
  QByteArrayView text;
};

}  // namespace modFunc

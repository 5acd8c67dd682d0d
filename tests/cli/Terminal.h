#pragma once
#include <QByteArray>
#include <QString>

// A pseudo-terminal for the program's standard input or error: the test
// types at the master end and reads there what the program wrote. Output
// goes through unchanged (no CR added before LF), so that what is read are
// the program's bytes.
class Terminal {
public:
  Terminal();
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // The end the program opens; empty when no terminal could be made.
  QString Device() const { return device; }
  bool Type(const QByteArray& keys) const;
  // Everything the program wrote so far.
  QByteArray Output();

private:
  int master = -1;
  // Held open by the test, so that what the program wrote stays readable after it ended.
  int slave = -1;
  QString device;
  QByteArray output;
};

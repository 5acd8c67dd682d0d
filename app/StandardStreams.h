#pragma once
#include <QByteArray>
#include <functional>
#include <memory>

class QObject;

// What the command line needs to know of its standard streams beyond
// reading and writing them. Telling a terminal and watching a descriptor
// are POSIX calls and this is their one home: elsewhere no stream counts as
// a terminal, and standard input is read a line at a time when the event
// loop comes round.

// Opens /dev/null on each of stdin, stdout and stderr that the program was
// started without, before anything else opens a file: else the serial port
// could become "stdout" and take the lines meant for it. Call it first.
void KeepStandardStreamsOpen();
// stdout was closed when the program started: nothing written there arrives.
bool StandardOutputWasClosed();

bool StandardInputIsTerminal();
bool StandardErrorIsTerminal();
// Throws away what was typed at the terminal and not read yet; elsewhere nothing.
void DiscardTerminalInput();

// Standard input as events of the event loop, for as long as the watch
// lives: onBytes gets whatever arrived, onEnd runs once when the input ends
// or cannot be read, and nothing is watched after it.
class StandardInputWatch {
public:
  StandardInputWatch(std::function<void(const QByteArray&)> onBytes, std::function<void()> onEnd);
  ~StandardInputWatch();
  StandardInputWatch(const StandardInputWatch&) = delete;
  StandardInputWatch& operator=(const StandardInputWatch&) = delete;

private:
  void Take();

  std::function<void(const QByteArray&)> onBytes;
  std::function<void()> onEnd;
  std::unique_ptr<QObject> source;
};

#include "cli/AnswerLine.h"

#include <QByteArray>

#include "app/StandardStreams.h"
#include "app/StopSignals.h"
#include "link/WaitLoop.h"

namespace {
// Typed ahead: lines after the one asked for wait here for the next prompt.
QByteArray typedAhead;
bool inputEnded = false;
}  // namespace

std::optional<QString> ReadAnswerLine(const StopSignals& stop) {
  const auto lineEnd = [] { return typedAhead.indexOf('\n'); };
  if (lineEnd() < 0 && !inputEnded && !stop.Interrupted()) {
    const StandardInputWatch input([](const QByteArray& bytes) { typedAhead.append(bytes); },
                                   [] { inputEnded = true; });
    modFunc::WaitUntil([&] { return lineEnd() >= 0 || inputEnded || stop.Interrupted(); });
  }
  if (stop.Interrupted()) return std::nullopt;
  const qsizetype end = lineEnd();
  if (end < 0) {
    // The last line may lack its line end.
    if (typedAhead.isEmpty()) return std::nullopt;
    const QString last = QString::fromLocal8Bit(typedAhead);
    typedAhead.clear();
    return last;
  }
  const QString line = QString::fromLocal8Bit(typedAhead.left(end));
  typedAhead.remove(0, end + 1);
  return line;
}

void ForgetEarlyAnswers() {
  if (!StandardInputIsTerminal()) return;
  typedAhead.clear();
  DiscardTerminalInput();
}

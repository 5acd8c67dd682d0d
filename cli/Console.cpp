/*
 * Sends each text to the places it belongs: the log, the event stream, stdout or stderr, and the
 * failure kept for the JSON object. An operation goes through StepStarted and Progress to
 * MessageLine, which closes the step and judges by the line's ending whether it went well.
 * LineStream picks the stream for ordinary lines, and Out writes them. A failure text is held
 * until TakeFailure fetches it, while a failed stdout write stays on record for StdoutFault.
 */
#include "cli/Console.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "app/StandardStreams.h"

static ProgressMeter::Mode MeterMode(bool quiet) {
  // The constructor passes quiet for an event run as well, so the meter is Off there too.
  if (quiet) return ProgressMeter::Off;
  return StandardErrorIsTerminal() ? ProgressMeter::Bar : ProgressMeter::Steps;
}

// "Reading ...   OK!", and an Auto sequence's "Erasing ...OK".
static bool SaysItWentWell(const QString& line) { return line.endsWith("OK!") || line.endsWith("OK"); }

Console::Console(bool quiet, bool json, bool withEvents)
    : quiet(quiet), json(json), meter(MeterMode(quiet || withEvents)) {
  if (withEvents) events.emplace();
}

void Console::StepStarted(const QString& text) {
  const QString label = ProgressMeter::Label(text);
  steps.Started(label);
  if (events) events->StepStarted(label);
}

void Console::Progress(const QString& text, int progress) {
  if (events) events->Progress(progress);
  meter.Show(text, progress);
}

bool Console::WriteStdout(const QByteArray& bytes) {
  if (StandardOutputWasClosed()) {
    stdoutFault = Problem("it is closed");
    return false;
  }
  // The flush belongs to the test: fwrite may only fill the buffer, and a full disk then shows up
  // in fflush.
  if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size()) &&
      std::fflush(stdout) == 0)
    return true;
  // The first fault is kept, since later ones tend to follow from it.
  if (!stdoutFault) stdoutFault = Problem(QString::fromLocal8Bit(std::strerror(errno)));
  return false;
}

void Console::Out(FILE* stream, const QString& text) {
  // A progress bar may still stand on the terminal line, and the text would run into it.
  meter.Clear();
  const QByteArray bytes = (text + '\n').toLocal8Bit();
  if (stream == stdout) {
    WriteStdout(bytes);
    return;
  }
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
  std::fflush(stream);
}

FILE* Console::LineStream() const {
  // Null means the line is not printed at all, so callers test the stream before they pass it to
  // Out.
  if (json || events) return nullptr;
  return stdoutIsData ? stderr : stdout;
}

void Console::Failure(const QString& text) {
  // Later failures do not replace the first, which is nearest to the cause.
  if (failure.isEmpty()) failure = text;
}

// Emptying the text lets the next failure, such as that of the next chip, be kept in turn.
QString Console::TakeFailure() { return std::exchange(failure, QString()); }

void Console::MessageLine(const QString& text, const QString& outcome, const QString& detail) {
  messages << text;
  steps.Ended(text);
  const bool wentWell = SaysItWentWell(text);
  if (events) events->StepEnded(text, !outcome.isEmpty() ? outcome : wentWell ? "ok" : "communication");
  if (wentWell) {
    log.Line(text);
    if (FILE* stream = LineStream(); stream && !quiet) Out(stream, text);
    return;
  }
  log.Line(text + detail);
  Failure(text + detail);
  FILE* stream = LineStream();
  // Only for stdout: were the stream stderr, the line would appear there twice.
  if (stream == stdout && !quiet) Out(stdout, text);
  Out(stderr, text + detail);
}

void Console::FailureLine(const QString& text) {
  messages << text;
  steps.Ended(text);
  // No step ended in it: the chip's steps have told their outcomes.
  if (events) events->Error(text);
  log.Line(text);
  Failure(text);
  if (LineStream() == stdout && !quiet) Out(stdout, text);
  Out(stderr, text);
}

void Console::Data(const QString& text) {
  log.Line(text);
  if (events) events->Result(text);
  if (FILE* stream = LineStream()) Out(stream, text);
}

void Console::Result(const QString& text) {
  log.Line(text);
  if (events) events->Result(text);
  if (FILE* stream = LineStream(); stream && !quiet) Out(stream, text);
}

void Console::Error(const QString& text) {
  log.Line(text);
  if (events) events->Error(text);
  Failure(text);
  Out(stderr, text);
}

void Console::Note(const QString& text) { log.Line(text); }

void Console::Prompt(const QString& text) {
  meter.Clear();
  // Typed at a terminal, the answer ends the line; read from a file or a
  // pipe, nothing would, and the next line would run on behind the prompt.
  const bool terminal = StandardInputIsTerminal();
  // An empty prompt would leave a blank line in redirected output.
  if (!terminal && text.trimmed().isEmpty()) return;
  const QByteArray bytes = (terminal ? text : text.trimmed() + '\n').toLocal8Bit();
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
  std::fflush(stderr);
}

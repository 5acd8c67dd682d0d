#include "cli/Console.h"

#include <unistd.h>

static ProgressMeter::Mode MeterMode(bool quiet) {
  if (quiet) return ProgressMeter::Off;
  return isatty(STDERR_FILENO) ? ProgressMeter::Bar : ProgressMeter::Steps;
}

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

void Console::Out(FILE* stream, const QString& text) {
  meter.Clear();
  const QByteArray bytes = (text + '\n').toLocal8Bit();
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
  std::fflush(stream);
}

void Console::MessageLine(const QString& text) {
  messages << text;
  steps.Ended(text);
  log.Line(text);
  if (events) return events->MessageLine(text);
  if (!quiet && !json) Out(stdout, text);
}

void Console::Result(const QString& text) {
  log.Line(text);
  if (events) return events->Result(text);
  if (!quiet && !json) Out(stdout, text);
}

void Console::Error(const QString& text) {
  log.Line(text);
  if (events) events->Error(text);
  Out(stderr, text);
}

void Console::Note(const QString& text) { log.Line(text); }

void Console::Prompt(const QString& text) {
  meter.Clear();
  const QByteArray bytes = text.toLocal8Bit();
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
  std::fflush(stderr);
}

/*
 * Writes a run's events as JSON lines, flushing each so that a reader gets it at once. The public
 * calls go through Emit, which first sends the run object held back until then, and Write, which
 * adds the common fields. The first failed write sets fault, and from then on Write drops every
 * line.
 */
#include "production/EventStream.h"

#include <QDateTime>
#include <QJsonDocument>
#include <cerrno>
#include <cstring>
#include <utility>

#include "app/StandardStreams.h"
#include "production/IsoTime.h"

// Without effect once the run event has gone out.
void EventStream::SetRunField(const QString& name, const QJsonValue& value) {
  if (run) run->insert(name, value);
}

void EventStream::StepStarted(const QString& label) {
  // No percent equals -1, so a step's first progress goes out even when it repeats the last value
  // of the step before.
  lastPercent = -1;
  Emit("step", {{"text", label}});
}

void EventStream::Progress(int percent) {
  if (percent == lastPercent) return;
  lastPercent = percent;
  Emit("progress", {{"percent", percent}});
}

void EventStream::StepEnded(const QString& text, const QString& outcome) {
  Emit("message", {{"text", text}, {"outcome", outcome}});
}

void EventStream::Result(const QString& text) { Emit("result", {{"text", text}}); }

void EventStream::Error(const QString& text) { Emit("error", {{"text", text}}); }

void EventStream::Emit(const QString& event, QJsonObject fields) {
  // run is emptied before Write is called, so a fault handler that emits an event itself does not
  // send it again.
  if (run) Write("run", *std::exchange(run, std::nullopt));
  Write(event, std::move(fields));
}

void EventStream::Write(const QString& event, QJsonObject fields) {
  // These replace fields of the same name in the event, and the four set below replace both.
  for (auto field = everyEvent.begin(); field != everyEvent.end(); ++field) fields[field.key()] = field.value();
  fields["schema"] = EventsSchema;
  fields["event"] = event;
  fields["unit"] = unit;
  fields["time"] = IsoTimeText(QDateTime::currentDateTime());
  const QByteArray line = QJsonDocument(fields).toJson(QJsonDocument::Compact) + '\n';
  if (fault) return;
  if (out == stdout && StandardOutputWasClosed())
    fault = Problem("it is closed");
  else if (std::fwrite(line.constData(), 1, size_t(line.size()), out) == size_t(line.size()) && std::fflush(out) == 0)
    return;
  else
    fault = Problem(QString::fromLocal8Bit(std::strerror(errno)));
  // Only the two failing branches get here. fault is already set, so the handler can read it.
  if (onFault) onFault();
}

QString OutcomeCode(OperationOutcome::Result result, bool lineLost) {
  switch (result) {
    case OperationOutcome::Succeeded:
      return "ok";
    case OperationOutcome::ChipFailure:
      return "chip";
    case OperationOutcome::CommunicationFailure:
      // lineLost matters only here; a chip failure on a lost line is still "chip".
      return lineLost ? "lost" : "communication";
    case OperationOutcome::Refused:
      return "refused";
    case OperationOutcome::Stopped:
      return "stopped";
  }
  return "communication";
}

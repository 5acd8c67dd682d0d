#include "production/EventStream.h"

#include <QDateTime>
#include <QJsonDocument>
#include <cerrno>
#include <cstring>

#include "app/StandardStreams.h"
#include "production/IsoTime.h"

void EventStream::StepStarted(const QString& label) {
  lastPercent = -1;
  Emit("step", {{"text", label}});
}

void EventStream::Progress(int percent) {
  if (percent == lastPercent) return;
  lastPercent = percent;
  Emit("progress", {{"percent", percent}});
}

void EventStream::MessageLine(const QString& text) { Emit("message", {{"text", text}}); }

void EventStream::Result(const QString& text) { Emit("result", {{"text", text}}); }

void EventStream::Error(const QString& text) { Emit("error", {{"text", text}}); }

void EventStream::Emit(const QString& event, QJsonObject fields) {
  fields["event"] = event;
  fields["unit"] = unit;
  fields["time"] = IsoTimeText(QDateTime::currentDateTime());
  const QByteArray line = QJsonDocument(fields).toJson(QJsonDocument::Compact) + '\n';
  if (!fault.isEmpty()) return;
  if (out == stdout && StandardOutputWasClosed())
    fault = "it is closed";
  else if (std::fwrite(line.constData(), 1, size_t(line.size()), out) == size_t(line.size()) && std::fflush(out) == 0)
    return;
  else
    fault = QString::fromLocal8Bit(std::strerror(errno));
  if (onFault) onFault();
}

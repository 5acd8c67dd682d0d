/*
 * Runs a worker process for each round and turns its standard output into events. Start resets the
 * round's state and connects the process; TakeOutput cuts the output into lines, Take updates
 * step, result and tally from an event, and the caller's handler then sees the same event. Ended
 * settles the round's exit code, merges it into the worst so far and calls the end handler.
 */
#include "cli/StationUnit.h"

#include <QJsonDocument>

#include "cli/ProcessGroup.h"
#include "ops/RunClock.h"

StationUnit::StationUnit(QString port, QString name) : port(std::move(port)), name(std::move(name)) {}

void StationUnit::Start(const QString& program, const QStringList& arguments,
                        std::function<void(const QJsonObject&)> eventHandler, std::function<void()> endHandler) {
  onEvent = std::move(eventHandler);
  onEnd = std::move(endHandler);
  // The round's state is reset here; chips, passed, failed and worst carry on over the rounds.
  step.clear();
  percent = -1;
  exitSeen = false;
  ended = false;
  roundCode = ExitSucceeded;
  roundText.clear();
  partial.clear();
  clock.start();
  process = std::make_unique<QProcess>();
  // Every error of a worker is an event as well; its stderr would only
  // break into the lines the station draws.
  process->setStandardErrorFile(QProcess::nullDevice());
  // A process group of its own: Ctrl+C on the terminal reaches the station
  // alone, which passes exactly one stop on. A second one would end the
  // worker at once, without closing its session.
  StartInOwnProcessGroup(*process);
  // The lambdas hold this, so the unit must stay at its address while the process lives. A worker
  // that fails to start emits no finished signal, so errorOccurred ends that round.
  QObject::connect(process.get(), &QProcess::readyReadStandardOutput, [this] { TakeOutput(); });
  QObject::connect(process.get(), &QProcess::finished, [this] { Ended(); });
  QObject::connect(process.get(), &QProcess::errorOccurred, [this](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) Ended();
  });
  process->start(program, arguments);
}

void StationUnit::RequestStop() {
  if (Running()) InterruptProcess(*process);
}

void StationUnit::TakeOutput() {
  // A read can stop in the middle of a line; the rest waits in partial for the next one.
  partial += process->readAllStandardOutput();
  qsizetype end;
  while ((end = partial.indexOf('\n')) >= 0) {
    const QByteArray line = partial.left(end);
    partial.remove(0, end + 1);
    const QJsonObject event = QJsonDocument::fromJson(line).object();
    if (event.isEmpty()) continue;
    Take(event);
    if (onEvent) onEvent(event);
  }
}

void StationUnit::Take(const QJsonObject& e) {
  const QString kind = e["event"].toString();
  if (kind == "step") {
    step = e["text"].toString();
    percent = -1;
  } else if (kind == "progress") {
    percent = e["percent"].toInt();
  } else if (kind == "message" || kind == "error") {
    roundText = e["text"].toString();
  } else if (kind == "chip") {
    // A stopped chip counts in chips but neither as passed nor as failed.
    const ExitCode code = ExitCode(e["exit_code"].toInt());
    ++chips;
    if (code == ExitSucceeded)
      ++passed;
    else if (code != ExitStopped)
      ++failed;
  } else if (kind == "exit") {
    exitSeen = true;
    roundCode = ExitCode(e["exit_code"].toInt());
  }
}

void StationUnit::Ended() {
  if (ended) return;
  ended = true;
  endedMs = clock.elapsed();
  // Output still unread may hold the exit event, so it is taken before exitSeen is tested.
  TakeOutput();
  // A crash or failed start overrides even an exit event already taken.
  if (process->exitStatus() != QProcess::NormalExit || process->error() == QProcess::FailedToStart) {
    roundCode = ExitLinkFailed;
    roundText = "the worker ended without a result: " + process->errorString();
  } else if (!exitSeen) {
    roundCode = ExitCode(process->exitCode());
  }
  worst = WorseExitCode(worst, roundCode);
  if (onEnd) onEnd();
}

QString StationUnit::StatusLine(int nameWidth) const {
  const QString elapsed = clock.isValid() ? RunClock::ClockText(ended ? endedMs : clock.elapsed()) : QString();
  QString state;
  if (ended)
    state = QString("%1  %2").arg(roundText, ResultName(roundCode));
  else
    state = percent >= 0 ? QString("%1 %2%").arg(step).arg(percent, 3) : step;
  // The negative width pads the name on its right, so the units' columns line up.
  return QString("%1  %2  %3").arg(name, -nameWidth).arg(elapsed, 5).arg(state);
}

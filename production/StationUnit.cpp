/*
 * Runs one worker process a round and turns the JSON lines of its stdout into the round's state
 * and the unit's tallies. Start clears what belongs to a round and leaves the tallies alone.
 * Output then goes through TakeOutput to Deliver, which updates the state before it calls the
 * front end's handler. Ended closes the round exactly once, and for a worker that was killed it
 * first delivers the events the worker could no longer send.
 */
#include "production/StationUnit.h"

#include <QJsonDocument>

#include "app/ProcessGroup.h"
#include "production/EventStream.h"
#include "production/IsoTime.h"
#include "production/SerialEncoding.h"

StationUnit::StationUnit(QString port, QString name) : port(std::move(port)), name(std::move(name)) {}

StationUnit::~StationUnit() {
  // Destroying a running QProcess kills it and waits for its end; still connected, its signals
  // would call into a unit that is being destroyed.
  if (process) process->disconnect();
}

void StationUnit::Start(const QString& program, const QStringList& arguments,
                        std::function<void(const QJsonObject&)> eventHandler, std::function<void()> endHandler) {
  onEvent = std::move(eventHandler);
  onEnd = std::move(endHandler);
  step.clear();
  percent = -1;
  exitSeen = false;
  ended = false;
  roundCode = ExitSucceeded;
  roundText.clear();
  roundResult.clear();
  roundStarted = QDateTime::currentDateTime();
  chipEnded = false;
  interrupted = false;
  run = {};
  found = {};
  serial = {};
  roundChip = {};
  steps.Take();
  stepsTaken.clear();
  partial.clear();
  clock.start();
  process = std::make_unique<QProcess>();
  // Every error of a worker is an event as well; its stderr would only
  // break into the lines the station draws.
  process->setStandardErrorFile(QProcess::nullDevice());
  // A process group of its own: Ctrl+C on the terminal reaches the station
  // alone, which passes exactly one stop on. A second one would end the
  // worker at once, without closing its session.
  StartAsWorker(*process, ExitStopped);
  QObject::connect(process.get(), &QProcess::readyReadStandardOutput, [this] { TakeOutput(); });
  QObject::connect(process.get(), &QProcess::finished, [this] { Ended(); });
  // QProcess emits no finished signal for a program that could not be started, so this error has
  // to end the round itself.
  QObject::connect(process.get(), &QProcess::errorOccurred, [this](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) Ended();
  });
  process->start(program, arguments);
}

void StationUnit::RequestStop() {
  if (Running()) InterruptProcess(*process);
}

void StationUnit::TakeOutput() {
  partial += process->readAllStandardOutput();
  qsizetype end;
  // A read may stop in the middle of a line: the tail stays in partial until its newline comes. A
  // last piece without a newline is never delivered.
  while ((end = partial.indexOf('\n')) >= 0) {
    const QByteArray line = partial.left(end);
    partial.remove(0, end + 1);
    const QJsonObject event = QJsonDocument::fromJson(line).object();
    // A line that is not a JSON object parses to an empty one and is dropped.
    if (!event.isEmpty()) Deliver(event);
  }
}

void StationUnit::Deliver(const QJsonObject& event) {
  Take(event);
  if (onEvent) onEvent(event);
}

void StationUnit::Take(const QJsonObject& e) {
  const QString kind = e["event"].toString();
  if (kind == "step") {
    step = e["text"].toString();
    percent = -1;
    steps.Started(step);
  } else if (kind == "progress") {
    percent = e["percent"].toInt();
  } else if (kind == "message" || kind == "error") {
    roundText = e["text"].toString();
    // An error does not end the step: it stays without a result, which is how InterruptedRecord
    // recognises the step the worker died in.
    if (kind == "message") steps.Ended(roundText);
  } else if (kind == "run") {
    run = e;
  } else if (kind == "found") {
    found = e;
  } else if (kind == "serial") {
    serial = e;
  } else if (kind == "chip") {
    roundChip = e;
    stepsTaken = steps.Take();
    // A chip that was not started is kept as the round's chip event but counts in no tally.
    if (e["outcome"].toString() == NotStartedOutcome) return;
    chipEnded = true;
    const ExitCode code = ExitCode(e["exit_code"].toInt());
    ++chips;
    // A stopped chip counts as a chip but neither as passed nor as failed: one of each makes 3
    // chips, 1 passed and 1 failed.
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
  roundEnded = QDateTime::currentDateTime();
  // Output still in the pipe is taken first, since the chip or exit event that decides the result
  // below may be in it.
  TakeOutput();
  if (process->error() == QProcess::FailedToStart) {
    roundCode = ExitLinkFailed;
    roundText = "the worker could not be started: " + process->errorString();
  } else if (process->exitStatus() != QProcess::NormalExit) {
    // Qt gives the signal that ended a process as its exit code.
    Died(process->exitCode());
  } else if (!exitSeen) {
    // Without an exit event the process's own exit code stands for the round.
    roundCode = ExitCode(process->exitCode());
  }
  // A link failure counts as not started only when no chip ended or was interrupted. Such a round
  // raises worst but not worstStarted, and ResultText tells the two cases apart by that
  // difference.
  const bool started = chipEnded || interrupted || roundCode != ExitLinkFailed;
  roundResult = started ? ResultName(roundCode) : QString(NotStartedResult);
  if (!started) ++notStarted;
  worst = WorseExitCode(worst, roundCode);
  if (started) worstStarted = WorseExitCode(worstStarted, roundCode);
  if (onEnd) onEnd();
}

void StationUnit::Died(int signal) {
  roundCode = ExitLinkFailed;
  const QString name = SignalName(signal);
  QString text = QString("the worker died (signal %1%2)").arg(signal).arg(name.isEmpty() ? QString() : ", " + name);
  if (!step.isEmpty() && !chipEnded) text += " while " + StepName().toLower();
  // Passing these events through Deliver gives them the same way as the worker's own: the state,
  // the tallies and the front end's handler all get them.
  Deliver({{"event", "error"}, {"text", text}});
  // The chip had ended before the worker died, so it is already counted and must not get a second
  // chip event.
  if (chipEnded) return;
  // Its number may be in the chip: it stays reserved in the serial file, never handed out again.
  QJsonObject chip{{"event", "chip"},
                   {"chip", 1},
                   {"exit_code", int(ExitLinkFailed)},
                   {"result", InterruptedResult},
                   {"outcome", OutcomeCode(OperationOutcome::CommunicationFailure, false)}};
  if (serial.contains("serial")) {
    chip["serial"] = serial["serial"];
    chip["serial_state"] = serial["serial_state"];
  }
  Deliver(chip);
  // Set after the chip event is delivered, so its handler still sees ChipInterrupted as false; by
  // the time onEnd runs it is true.
  interrupted = true;
}

QString StationUnit::FailurePlace() const {
  QString where = StepName();
  if (roundChip.contains("address")) where += (where.isEmpty() ? "at " : " at ") + roundChip["address"].toString();
  return where;
}

ChipRecord StationUnit::InterruptedRecord(const StationRoundFacts& facts) const {
  ChipRecord r = NewChipRecord(found.contains("port") ? found["port"].toString() : port, facts.file);
  r.started = IsoTimeText(roundStarted);
  r.ended = IsoTimeText(roundEnded);
  r.imageSha256 = run["image_sha256"].toString();
  r.firmware = found["firmware"].toString();
  r.device = found["device"].toString();
  bool ok = false;
  // A missing or unreadable number fails the conversion and leaves the record without a serial,
  // while a real 0 is kept.
  if (const qulonglong number = serial["serial"].toString().toULongLong(&ok); ok) {
    r.serial = number;
    r.serialState = serial["serial_state"].toString();
  }
  r.exitCode = int(ExitLinkFailed);
  r.result = InterruptedResult;
  r.steps = stepsTaken;
  // The step it was in never ended.
  if (!r.steps.isEmpty() && r.steps.last().result.isEmpty()) r.steps.last().result = InterruptedResult;
  r.operatorText = facts.operatorText;
  r.command = facts.command;
  r.commandLine = facts.commandLine;
  r.runId = facts.runId;
  r.round = facts.round;
  r.unit = name;
  r.job = facts.job;
  r.jobDigest = facts.jobDigest;
  // Where and how the number is written is recorded only along with a number.
  if (facts.serial && r.serial) {
    r.serialAddress = facts.serial->address;
    r.serialWidth = facts.serial->width;
    r.serialEncoding = SerialEncodingName(facts.serial->encoding);
  }
  return r;
}

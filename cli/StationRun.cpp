/*
 * Runs one command on several units at once, each through a worker process, round after round.
 * RunStation parses the line and hands over to Station::Run, which refuses what cannot work, runs
 * a round, and with --repeat asks for new chips until the operator quits, a stop arrives, all
 * units have retired or the job has changed. StationWorkers runs the workers and calls back for
 * their arguments, events and interrupted chips. The totals and the exit code are gathered from
 * the units at the end and printed as a table or as JSON.
 */
#include "cli/StationRun.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/StandardStreams.h"
#include "app/StopSignals.h"
#include "cli/AnswerLine.h"
#include "cli/FileRoles.h"
#include "cli/JobPin.h"
#include "cli/StationDisplay.h"
#include "cli/StationOptions.h"
#include "production/ChipTally.h"
#include "production/ExitCodes.h"
#include "production/History.h"
#include "production/ShellQuote.h"
#include "production/StationUnit.h"
#include "production/StationWorkers.h"

namespace {

// Flushed at once, because the prompt for the next round has no line end and would otherwise stay
// in the buffer.
void Print(FILE* stream, const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
  std::fflush(stream);
}

// One station run from the first round to the last. The units in workers outlive a single round,
// so their counts can be summed at any time between rounds.
class Station {
public:
  // On a terminal the display goes to stderr, which leaves stdout to the final table or JSON. With
  // --json the display is silenced, so that redirected output holds the JSON alone.
  Station(const StationOptions& options, StopSignals& stop) : o(options), stop(stop), workers(o.ports) {
    const bool terminal = StandardErrorIsTerminal();
    display =
        std::make_unique<StationDisplay>(workers.Units(), terminal, o.quiet || o.json, terminal ? stderr : stdout);
  }

  int Run();

private:
  // What every worker would refuse before its first frame, refused once
  // before any is started; nothing when nothing is.
  MaybeProblem Refusal() const;
  // With --job: whether the catalogue's record and the image on disk (read
  // again before every round, before any worker starts) are still the
  // job's; says why not on stderr.
  bool JobHolds() const;
  // Depends on the current round number, so it gives the command of a running worker only until
  // the next round begins.
  QStringList WorkerArguments(const StationUnit& unit) const;
  QString FileOf(const StationUnit& unit) const;
  // A worker that died left its chip without a record; the station writes it.
  void RecordInterruptedChip(const StationUnit& unit);
  void RunRound();
  // Chips, passed and failed over every round so far; a unit not started made no chip.
  struct Tally {
    int chips = 0, passed = 0, failed = 0;
  };
  Tally Totals() const;
  bool AskForNextRound();
  void PrintTable() const;
  void PrintJson(ExitCode code) const;

  // Held by reference: the options and the stop signals must outlive the station.
  const StationOptions& o;
  StopSignals& stop;
  // Declared before display, which holds pointers to these units and so has to be destroyed first.
  StationWorkers workers;
  std::unique_ptr<StationDisplay> display;
  // Opened at the first interrupted chip and then kept for later ones; a run without any does not
  // open it.
  std::optional<History> history;
  // One identifier for the whole run, shared by all its rounds and units.
  const QString runId = NewRunId();
  int rounds = 0;
};

QStringList Station::WorkerArguments(const StationUnit& unit) const {
  // Every chip's record names the station's run, the round and the unit.
  QStringList args = o.workerCommand + StationWorkerArguments(unit, runId, rounds) + o.workerArguments;
  if (const QString file = FileOf(unit); file != o.job.file) {
    // The last match is replaced, so an earlier option with the same text keeps its value. Reading
    // chip.hex on units A and B gives the workers chip-A.hex and chip-B.hex.
    const qsizetype at = args.lastIndexOf(o.job.file);
    if (at >= 0) args[at] = file;
  }
  return args;
}

QString Station::FileOf(const StationUnit& unit) const {
  // One file per unit, or every unit's read would overwrite the others'.
  return o.job.operation == Operation::Read && workers.Units().size() > 1 ? UnitFileName(o.job.file, unit.Name())
                                                                          : o.job.file;
}

void Station::RecordInterruptedChip(const StationUnit& unit) {
  // A run without history has nowhere to write, and a chip that was not interrupted needs no
  // record from the station.
  if (o.historyPath.isEmpty() || !unit.ChipInterrupted()) return;
  MaybeProblem problem;
  if (!history) {
    history.emplace();
    problem = history->Open(o.historyPath);
    // An emptied history makes the next interrupted chip try to open it again, instead of writing
    // to one that never opened.
    if (problem) history.reset();
  }
  if (history) {
    // Without a job the stamp is empty, and the record gets an empty job name and digest.
    const QJsonObject stamp = o.job.job ? o.job.job->stamp : QJsonObject();
    problem = history->Write(unit.InterruptedRecord({FileOf(unit), o.job.operatorText, o.job.command,
                                                   "quorven-cli " + ShellQuoted(WorkerArguments(unit)), runId, rounds,
                                                   o.job.serial, stamp["name"].toString(),
                                                   stamp["digest"].toString()}));
  }
  if (problem)
    Print(stderr, QString("%1: the interrupted chip's record could not be written to %2: %3\n")
                      .arg(unit.Name(), o.historyPath, problem->text));
}

// Runs one round and returns when it is over. The callbacks refer to this object and to the local
// timer, so workers must not call them after its own RunRound has returned.
void Station::RunRound() {
  // Counted up first, because the heading and the workers' arguments both carry the number; the
  // first round is 1.
  ++rounds;
  display->RoundStarted(rounds);
  QTimer refresh;
  QObject::connect(&refresh, &QTimer::timeout, [this] { display->Refresh(); });
  workers.RunRound({QCoreApplication::applicationFilePath(),
                    [this](const StationUnit& u) { return WorkerArguments(u); },
                    [this](StationUnit& u, const QJsonObject& event) { display->Event(u, event); },
                    [this, &refresh] {
                      // Redraws five times a second so that the elapsed times move even when no
                      // event arrives; the call after it draws the first state without waiting for
                      // the timer.
                      refresh.start(200);
                      display->Refresh();
                    },
                    [this](StationUnit& u) { RecordInterruptedChip(u); }});
  // Draws once more, as the last changes may have come since the timer last fired.
  display->RoundEnded();
}

Station::Tally Station::Totals() const {
  Tally t;
  for (const StationUnit* u : workers.Units()) {
    t.chips += u->Chips();
    t.passed += u->Passed();
    t.failed += u->Failed();
  }
  return t;
}

bool Station::AskForNextRound() {
  ForgetEarlyAnswers();
  if (!o.quiet) {
    const Tally t = Totals();
    // With no chip made there is no yield to work out, so a dash takes its place.
    const QString yield = t.chips ? YieldText(t.passed, t.chips) + " %" : QString("-");
    Print(stderr, QString("After round %1: %2 chips, %3 passed, %4 failed, yield %5\n")
                      .arg(rounds)
                      .arg(t.chips)
                      .arg(t.passed)
                      .arg(t.failed)
                      .arg(yield));
  }
  // Printed even when quiet, since the run now waits for the operator.
  Print(stderr, "Replace the chips and press Enter (q to quit) ");
  const std::optional<QString> answer = ReadAnswerLine(stop);
  // No answer, or a stop while waiting, ends the run like q; the line end closes the prompt's
  // line.
  if (!answer || stop.Interrupted()) {
    Print(stderr, "\n");
    return false;
  }
  // Anything but q or quit, in either case and with blanks around it, starts the next round,
  // including an empty line.
  const QString typed = answer->trimmed().toLower();
  return typed != "q" && typed != "quit";
}

void Station::PrintTable() const {
  // Five characters is the length of "total", the label of the last row.
  int width = 5;
  for (const StationUnit* u : workers.Units()) width = qMax(width, int(u->Name().size()));
  const auto row = [width](const QString& name, const QString& chips, const QString& passed, const QString& failed,
                           const QString& yield, const QString& result) {
    return QString("%1  %2  %3  %4  %5  %6\n")
        .arg(name, -width)
        .arg(chips, 5)
        .arg(passed, 6)
        .arg(failed, 6)
        .arg(yield, 7)
        .arg(result);
  };
  const auto counts = [&row](const QString& name, int chips, int passed, int failed, const QString& result) {
    return row(name, QString::number(chips), QString::number(passed), QString::number(failed),
               YieldText(passed, chips), result);
  };
  QString text = row("unit", "chips", "passed", "failed", "yield %", "result");
  // Two worst codes are kept, one over all units and one without the failures to start, so that
  // the total row can tell them apart.
  ExitCode worst = ExitSucceeded, worstStarted = ExitSucceeded;
  for (const StationUnit* u : workers.Units()) {
    text += counts(u->Name(), u->Chips(), u->Passed(), u->Failed(), u->ResultText());
    worst = WorseExitCode(worst, u->WorstCode());
    worstStarted = WorseExitCode(worstStarted, u->WorstStartedCode());
  }
  const Tally t = Totals();
  // When the two differ, it was a unit not started that made the result worse, and the row says so
  // instead of naming the code.
  text += counts("total", t.chips, t.passed, t.failed,
                 worst == worstStarted ? ResultName(worst) : QString(NotStartedResult));
  Print(stdout, text);
}

void Station::PrintJson(ExitCode code) const {
  QJsonArray list;
  for (const StationUnit* u : workers.Units())
    list.append(QJsonObject{{"unit", u->Name()}, {"port", u->Port()}, {"chips", u->Chips()}, {"passed", u->Passed()},
                            {"failed", u->Failed()}, {"not_started", u->NotStarted()},
                            {"exit_code", int(u->WorstCode())}, {"result", u->ResultText()}});
  // This object hides the member o, which is why the options are reached through this->o.
  QJsonObject o{{"command", "station"}, {"job", this->o.job.command}, {"rounds", rounds},
                {"units", list}, {"exit_code", int(code)}, {"result", ResultName(code)}};
  // "job" has long been the command the workers run; the job file's stamp goes beside it.
  if (this->o.job.job) o["job_stamp"] = this->o.job.job->stamp;
  Print(stdout, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) + '\n');
}

MaybeProblem Station::Refusal() const {
  for (const StationUnit* unit : workers.Units()) {
    // The clash check works on a copy with this unit's own file name and the station's history, so
    // it sees the files that worker will really use.
    CliOptions job = o.job;
    job.historyPath = o.historyPath;
    job.file = FileOf(*unit);
    if (auto clash = FileRoleClash(FileRolesOf(job))) return clash;
  }
  if (o.historyPath.isEmpty()) return {};
  // A trial opening in a local object that hides the member; the station's own history stays
  // unopened.
  History history;
  const MaybeProblem problem = history.Open(o.historyPath);
  // Each unit's worker says so and starts no chip, as it would in any later round.
  if (!problem || history.Unreachable()) return {};
  return problem;
}

bool Station::JobHolds() const {
  // A run without a job has nothing that could change.
  if (!o.job.job) return true;
  const MaybeProblem problem = o.job.job->check();
  if (problem) Print(stderr, "quorven-cli station: " + problem->OneLine() + " Nothing was sent.\n");
  return !problem;
}

// Returns the worst exit code of the run. Refusals return ExitUsage before the first round, so no
// worker has been started by then.
int Station::Run() {
  if (const auto refusal = Refusal()) {
    Print(stderr, "quorven-cli station: " + refusal->text + "\n");
    return ExitUsage;
  }
  // Done once, ahead of the first JobHolds; the checks between rounds do not repeat it.
  if (o.job.job)
    if (auto problem = LoadJobFolder(o.job.folder, false)) {
      Print(stderr, "quorven-cli station: " + problem->OneLine() + "\n");
      return ExitUsage;
    }
  if (!JobHolds()) return ExitUsage;
  // Every worker gets the stop as a single run would, and closes its own session.
  stop.SetHandler([this] { workers.RequestStop(); });
  bool jobChanged = false;
  for (;;) {
    // The first round needs no question, as the chips are already in place. Later ones start only
    // after the operator's answer and another look at the job.
    RunRound();
    if (!o.repeat || stop.Interrupted()) break;
    // With no unit left to run, the operator is not asked to replace chips.
    if (workers.AllRetired()) break;
    if (!AskForNextRound()) break;
    // Checked after the answer and not before it, because the files may change while the station
    // waits.
    if (!JobHolds()) {
      jobChanged = true;
      break;
    }
  }
  // The handler refers to this station, which ends before the stop signals do, so it must be
  // removed first.
  stop.SetHandler(nullptr);
  ExitCode worst = workers.WorstCode();
  // The order matters: a changed job can only make the code worse, while a stop replaces whatever
  // the chips gave, even a failure.
  if (jobChanged) worst = WorseExitCode(worst, ExitUsage);
  if (stop.Interrupted()) worst = ExitStopped;
  if (o.json)
    PrintJson(worst);
  else if (!o.quiet)
    PrintTable();
  return worst;
}

}  // namespace

// The parsed options stay in a local variable until the run has ended, because Station keeps only
// a reference to them.
int RunStation(const CliOptions& line, StopSignals& stop) {
  const Result<StationOptions> options = ParseStationOptions(line);
  if (!options) {
    Print(stderr, "quorven-cli station: " + options.Fault().OneLine() +
                      "\nquorven-cli --help lists the commands and options.\n");
    return ExitUsage;
  }
  return Station(*options, stop).Run();
}

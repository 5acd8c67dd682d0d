/*
 * Runs one job on several programming units side by side, with a tile for each unit and a worker
 * program doing the work. Open() settles the job, start key and ports before a window exists. A
 * start passes the checks for unacknowledged failures and the operator's name, then goes to
 * StationWorkers, which calls back as a unit reports, changes state or ends. Totals are not
 * counted here but read again from the history database whenever a unit ends. The run id and round
 * number tie the workers' command lines to the records this window writes itself.
 */
#include "ui/frmStation.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <cmath>

#include "app/StationSettings.h"
#include "link/PortList.h"
#include "production/AdminPassword.h"
#include "production/ChipTally.h"
#include "production/History.h"
#include "production/JobChecks.h"
#include "production/ShellQuote.h"
#include "production/StationUnit.h"
#include "production/StationWorkers.h"
#include "ui/MsgBox.h"
#include "ui/StationPorts.h"
#include "ui/StationTile.h"
#include "ui/frmHelp.h"

namespace {

constexpr char Title[] = "Station";

// Beside this program in a build tree; from libexec/quorven/ to bin/ when installed.
QString InstalledWorkerProgram() {
  const QDir here(QCoreApplication::applicationDirPath());
  for (const QString& candidate : {here.filePath("quorven-cli"), here.filePath("../../bin/quorven-cli")})
    if (QFileInfo(candidate).isExecutable()) return QFileInfo(candidate).canonicalFilePath();
  // The search path is the last resort; the result is empty when the program is not found there
  // either.
  return QStandardPaths::findExecutable("quorven-cli");
}

// The start key the station settings in the working folder name, if any.
Result<QKeySequence> SettingsStartKey() {
  const QString path = QDir::current().filePath(modFunc::StationSettingsName);
  const Result<modFunc::StationSettings> settings = modFunc::ReadStationSettings(path);
  if (!settings) return settings.Fault();
  // No key named is not a fault: the empty sequence makes keyPressEvent() skip its comparison, and
  // the fixed keys still work.
  if (settings->startKey.isEmpty()) return QKeySequence();
  const QKeySequence key = QKeySequence::fromString(settings->startKey, QKeySequence::PortableText);
  // An unknown name reads as Key_unknown; a sequence of several keys no foot switch sends.
  if (key.count() != 1 || key[0].key() == Qt::Key_unknown)
    return Problem::InFile(path, QString("start_key \"%1\" is not one key (such as F12 or Ctrl+F1).")
                                     .arg(settings->startKey));
  return key;
}

// Keeps the first eight and last four characters, so the 64 digits of a SHA-256 shrink to 15
// characters with the dots.
QString Fingerprint(const QString& sha256) { return sha256.left(8) + "..." + sha256.right(4); }

QPushButton* KeyFreeButton(const QString& caption, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  // Enter, Space and Esc belong to the window, whatever was clicked last.
  button->setFocusPolicy(Qt::NoFocus);
  button->setMinimumHeight(40);
  return button;
}

}  // namespace

// Members are initialised in the order the class declares them, and both workers and exitButton
// read setup, so setup has to be declared ahead of them.
frmStation::frmStation(Setup given, Job pinned, QWidget* parent)
    : QWidget(parent, Qt::Window),
      setup(std::move(given)),
      job(std::move(pinned)),
      workers(std::make_unique<StationWorkers>(setup.ports)),
      jobLabel(new QLabel(this)),
      operatorLabel(new QLabel(this)),
      totals(new QLabel(this)),
      status(new QLabel(this)),
      startButton(KeyFreeButton("Start all", this)),
      stopButton(KeyFreeButton("Stop", this)),
      helpButton(KeyFreeButton("Help", this)),
      exitButton(KeyFreeButton(setup.operatorMode ? "Exit" : "Close", this)),
      runId(NewRunId()) {
  if (setup.historyPath.isEmpty()) setup.historyPath = History::DefaultPath();
  if (setup.workerProgram.isEmpty()) setup.workerProgram = InstalledWorkerProgram();
  // The path goes into every worker's command line; made absolute, it does not depend on the
  // folder a worker starts in.
  setup.jobPath = QFileInfo(setup.jobPath).absoluteFilePath();
  setWindowTitle(QString("%1 - %2").arg(Title, job.name));
  setFocusPolicy(Qt::StrongFocus);
  BuildHeader();
  auto* grid = new QGridLayout;
  // As near to a square as the count allows: five units give ceil(2.24) = 3 columns, and the
  // fifth, index 4, lands in row 1, column 1.
  const int columns = int(std::ceil(std::sqrt(double(workers->Units().size()))));
  for (StationUnit* unit : workers->Units()) {
    auto* tile = new StationTile(*unit, this);
    // Taken before the tile is appended, this is the position the tile is about to get. Tiles and
    // Units() keep the same order, and StartTile(), ShowState() and the callbacks rely on that to
    // pair them.
    const int index = int(tiles.size());
    connect(tile, &StationTile::startRequested, this, [this, index] { StartTile(index); });
    grid->addWidget(tile, index / columns, index % columns);
    tiles << tile;
  }
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {startButton, stopButton, helpButton, exitButton}) buttons->addWidget(b);
  connect(startButton, &QPushButton::clicked, this, &frmStation::StartAll);
  connect(stopButton, &QPushButton::clicked, this, &frmStation::Stop);
  connect(helpButton, &QPushButton::clicked, this, [this] { frmHelp(this).exec(); });
  connect(exitButton, &QPushButton::clicked, this, &QWidget::close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(jobLabel);
  layout->addWidget(operatorLabel);
  layout->addWidget(totals);
  layout->addLayout(grid, 1);
  layout->addWidget(status);
  layout->addLayout(buttons);
  ShowTotals();
  ShowState();
}

// Defined here, where StationWorkers is a complete type, because unique_ptr needs that to delete
// it.
frmStation::~frmStation() = default;

void frmStation::BuildHeader() {
  QFont big = jobLabel->font();
  big.setPointSizeF(big.pointSizeF() * 1.4);
  big.setBold(true);
  jobLabel->setFont(big);
  jobLabel->setText(QString("Job %1  %2  SHA-256 %3  CRC-32 %4")
                        .arg(job.name, job.device.Name, Fingerprint(job.image.sha256), job.image.crc32));
  // The label has only the shortened digest; the whole one can be read here.
  jobLabel->setToolTip(job.image.sha256);
  QFont counts = totals->font();
  counts.setPointSizeF(counts.pointSizeF() * 1.2);
  totals->setFont(counts);
}

bool frmStation::Running() const {
  // Asked of the units each time, so there is no separate flag to keep in step with them.
  for (const StationUnit* u : workers->Units())
    if (u->Running()) return true;
  return false;
}

QString frmStation::TotalsText() const { return totals->text(); }

void frmStation::ShowTotals() {
  // The job's every chip, from the database its workers write: the counts outlive the window.
  History history;
  MaybeProblem fault = history.Open(setup.historyPath);
  ChipTally tally;
  if (!fault) {
    const Result<QList<ChipRecord>> records = history.Read({{}, job.device.Name});
    if (records) {
      // The same job name is not enough: records made under a job with another digest are left
      // out.
      for (const ChipRecord& r : *records)
        if (r.job == job.name && r.jobDigest == job.digest) tally.Add(r);
    } else {
      fault = records.Fault();
    }
  }
  if (fault) {
    totals->setText("The history cannot be read: " + fault->text);
    // The message replaces the counts, so that old figures do not pass for current ones.
    return;
  }
  totals->setText(QString("Chips %1   Passed %2   Failed %3   Yield %4")
                      .arg(tally.chips)
                      .arg(tally.passed)
                      .arg(tally.Failed())
                      .arg(tally.chips ? YieldText(tally.passed, tally.chips) + " %" : QString("-")));
}

void frmStation::ShowState() {
  operatorLabel->setText("Operator: " + (operatorName.isEmpty() ? QString("-") : operatorName));
  const bool running = Running();
  // "Start all" waits until every unit is idle, while a tile's own button follows only its unit.
  // One socket can thus be started again while its neighbours work.
  startButton->setEnabled(!running);
  stopButton->setEnabled(running);
  exitButton->setEnabled(!running);
  for (int k = 0; k < tiles.size(); ++k) tiles[k]->StartButton()->setEnabled(!workers->Units()[k]->Running());
  // When nothing runs, the line keeps its last text, such as the reason a start was refused.
  if (running) status->setText("Running: Esc stops every unit between two exchanges.");
}

bool frmStation::HaveOperator() {
  // The name is asked for once and then kept for later rounds. Cancel or a name of blanks only
  // gives false, and the caller drops the start.
  if (!job.operatorRequired || !operatorName.isEmpty()) return true;
  bool given = false;
  const QString name =
      QInputDialog::getText(this, Title, "The job needs the operator's name:", QLineEdit::Normal, {}, &given).trimmed();
  if (!given || name.isEmpty()) return false;
  operatorName = name;
  ShowState();
  return true;
}

bool frmStation::FailuresAcknowledged() {
  for (const StationTile* tile : tiles)
    if (tile->AwaitingAcknowledgement()) {
      status->setText("Acknowledge every FAIL first: take the failed chip out of its socket.");
      return false;
    }
  return true;
}

QStringList frmStation::WorkerArguments(const StationUnit& unit) const {
  // Uses the run id and round number as they stand at the call. RecordInterruptedChip() also calls
  // this, to store the command as text.
  QStringList args = QStringList{"job", "run", setup.jobPath} + StationWorkerArguments(unit, runId, rounds);
  if (!operatorName.isEmpty()) args << "--operator" << operatorName;
  return args << "--history" << setup.historyPath;
}

void frmStation::StartAll() {
  // The order matters: a start key pressed during a run does nothing, and the operator is not
  // asked for a name while a FAIL still blocks the round.
  if (Running() || !FailuresAcknowledged() || !HaveOperator()) return;
  // Raised before the workers start, since WorkerArguments() puts the number on their command
  // line.
  ++rounds;
  for (StationTile* tile : tiles) tile->Clear();
  workers->StartRound({setup.workerProgram, [this](const StationUnit& u) { return WorkerArguments(u); },
                       [this](StationUnit& u, const QJsonObject&) { tiles[workers->Units().indexOf(&u)]->Refresh(); },
                       [this] { ShowState(); }, [this](StationUnit& u) { UnitEnded(u); }});
}

void frmStation::StartTile(int index) {
  if (index < 0 || index >= tiles.size()) return;
  StationUnit& unit = *workers->Units()[index];
  StationTile* tile = tiles[index];
  if (unit.Running() || !HaveOperator()) return;
  if (tile->AwaitingAcknowledgement()) {
    status->setText("Acknowledge the FAIL of " + unit.Name() + " first: take the failed chip out of its socket.");
    return;
  }
  // A single unit started by itself takes a round number of its own, from the same counter as
  // StartAll().
  ++rounds;
  tile->Clear();
  workers->StartUnit(unit, {setup.workerProgram, [this](const StationUnit& u) { return WorkerArguments(u); },
                            [tile](StationUnit&, const QJsonObject&) { tile->Refresh(); }, [this] { ShowState(); },
                            [this](StationUnit& u) { UnitEnded(u); }});
}

void frmStation::Stop() {
  if (!Running()) return;
  // Only a request: the tile, totals and buttons are brought up to date in UnitEnded().
  workers->RequestStop();
  status->setText("Stopping: each unit closes its session.");
}

void frmStation::UnitEnded(StationUnit& unit) {
  // Written before ShowTotals() reads the database again, so that the interrupted chip is among
  // the counts.
  RecordInterruptedChip(unit);
  tiles[workers->Units().indexOf(&unit)]->Ended();
  ShowTotals();
  ShowState();
  // With three units working, the first two to end leave the running text in place; the last one
  // brings this prompt.
  if (!Running()) status->setText("Replace the chips and press Enter or Space to start all.");
}

void frmStation::RecordInterruptedChip(const StationUnit& unit) {
  if (!unit.ChipInterrupted()) return;
  History history;
  MaybeProblem fault = history.Open(setup.historyPath);
  if (!fault) {
    // These values are matched by position and many are strings, so two of them swapped would
    // still compile.
    StationRoundFacts facts{JobRelativePath(setup.jobPath, job.image.path),
                            operatorName,
                            "auto",
                            "quorven-cli " + ShellQuoted(WorkerArguments(unit)),
                            runId,
                            rounds,
                            job.serial ? std::optional<SerialField>(job.serial->field) : std::nullopt,
                            job.name,
                            job.digest};
    // Opening and writing share one fault, so either failure ends in the same warning, and
    // UnitEnded() carries on after it.
    fault = history.Write(unit.InterruptedRecord(facts));
  }
  if (fault)
    MsgBox(this, QString("The interrupted chip of %1 could not be recorded in %2:\n%3")
                     .arg(unit.Name(), setup.historyPath, fault->text),
           Title, QMessageBox::Warning);
}

void frmStation::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A bench PC may run the window on an X server with no window manager,
  // which gives no window the keyboard of its own accord: Enter and the foot
  // switch's key must reach this one from the moment it is there.
  activateWindow();
}

void frmStation::keyPressEvent(QKeyEvent* event) {
  // The modifiers are part of the comparison: with Ctrl+F1 set, F1 alone does not start. Tested
  // ahead of the fixed keys, the set key wins if it is one of them.
  if (!startKey.isEmpty() && QKeySequence(event->keyCombination()) == startKey) {
    StartAll();
    return;
  }
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: StartAll(); return;
    case Qt::Key_Escape: Stop(); return;
    default: QWidget::keyPressEvent(event);
  }
}

bool frmStation::MayLeave() {
  if (!setup.operatorMode) return true;
  const QString path = AdminPasswordPath();
  if (!QFileInfo::exists(path)) {
    MsgBox(this,
           "No administrator password is set up, so operator mode ends only when QUORVEN is started again without "
           "--operator.",
           Title, QMessageBox::Information);
    return false;
  }
  bool given = false;
  const QString password =
      QInputDialog::getText(this, Title, "Administrator password:", QLineEdit::Password, {}, &given);
  if (!given) return false;
  // Two answers in one: a fault means the check could not be made, false means the password is
  // wrong. Both keep operator mode.
  const Result<bool> matches = AdminPasswordMatches(path, password);
  if (!matches) {
    MsgBox(this, matches.Fault().Message(), Title, QMessageBox::Warning);
    return false;
  }
  if (!*matches) MsgBox(this, "Wrong password: operator mode stays.", Title, QMessageBox::Warning);
  return *matches;
}

void frmStation::closeEvent(QCloseEvent* event) {
  // The Exit button is disabled during a run, but the window's own close control still leads here.
  // Testing this first avoids asking for a password in vain.
  if (Running()) {
    status->setText("Stop the units (Esc) before closing the window.");
    event->ignore();
    return;
  }
  if (!MayLeave()) {
    event->ignore();
    return;
  }
  event->accept();
}

std::unique_ptr<frmStation> frmStation::Open(Setup setup, QWidget* parent) {
  // Each failed check shows its message and gives back null. Choosing no port gives null without a
  // message.
  const Result<Job> job = ReadJobFile(setup.jobPath);
  if (!job) {
    MsgBox(parent, job.Fault().Message(), Title, QMessageBox::Critical);
    return nullptr;
  }
  // Every worker would refuse it: said once, before the units are chosen.
  if (auto fault = JobHistoryFault(*job, setup.historyPath.isEmpty() ? History::DefaultPath() : setup.historyPath)) {
    MsgBox(parent, Problem::InFile(setup.jobPath, fault->text).Message(), Title, QMessageBox::Critical);
    return nullptr;
  }
  const Result<QKeySequence> key = SettingsStartKey();
  if (!key) {
    MsgBox(parent, key.Fault().Message(), Title, QMessageBox::Critical);
    return nullptr;
  }
  // The job's own units, as station --job takes them, before asking.
  if (setup.ports.isEmpty())
    for (const QString& unit : job->units) setup.ports << JobUnitPort(setup.jobPath, unit);
  // The constructor fills this in as well, but the port picker below needs the program before
  // there is a window.
  if (setup.workerProgram.isEmpty()) setup.workerProgram = InstalledWorkerProgram();
  if (setup.ports.isEmpty()) setup.ports = PickStationPorts(SystemPorts(), setup.workerProgram, parent);
  if (setup.ports.isEmpty()) return nullptr;
  // A port named twice would otherwise be handed to two workers; /dev/ttyUSB0 given two times
  // leaves one entry.
  setup.ports.removeDuplicates();
  auto window = std::make_unique<frmStation>(std::move(setup), *job, parent);
  // Set after construction, so the constructor must not depend on it, but before the caller gets
  // the window.
  window->startKey = *key;
  return window;
}

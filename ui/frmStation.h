#pragma once
#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "production/Job.h"

class QLabel;
class QPushButton;
class StationTile;
class StationUnit;
class StationWorkers;

// The operator's window: one tile per unit of a production job, each run by
// a quorven-cli worker of its own as the command line's station runs them,
// so that a unit that hangs or dies cannot touch the window or the others.
// Enter or Space (or the start key of the station settings, which a foot
// switch sends) starts every tile, Esc stops them between two exchanges.
// Above the tiles the job, its image's fingerprint, the operator and the
// job's chips, passed, failed and yield as the history database counts them.
// In operator mode the window is all there is: Start, Stop, Help and Exit,
// and Exit asks for the administrator's password.
class frmStation : public QWidget {
  Q_OBJECT

public:
  struct Setup {
    QString jobPath;
    // The units' ports; none: the user picks them from the system's ports.
    QStringList ports;
    // The database the workers write their chips to; empty: the station's default.
    QString historyPath;
    bool operatorMode = false;
    // quorven-cli; empty: the one installed beside this program.
    QString workerProgram;
  };

  frmStation(Setup setup, Job job, QWidget* parent = nullptr);
  ~frmStation() override;

  const QList<StationTile*>& Tiles() const { return tiles; }
  bool Running() const;
  // Chips, passed, failed and yield as the header shows them.
  QString TotalsText() const;
  QString OperatorName() const { return operatorName; }
  QPushButton* ExitButton() const { return exitButton; }

  void StartAll();
  void StartTile(int index);
  void Stop();

  // The job's file read and checked, and the units named, for a window;
  // nothing, after telling the user, when there is none to show.
  // The start key is read from the station settings in the working folder.
  static std::unique_ptr<frmStation> Open(Setup setup, QWidget* parent = nullptr);

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void BuildHeader();
  // The operator's name, asked for once when the job needs one; false when none was given.
  bool HaveOperator();
  // False (after saying why) while a FAIL waits for its acknowledgement.
  bool FailuresAcknowledged();
  QStringList WorkerArguments(const StationUnit& unit) const;
  void UnitEnded(StationUnit& unit);
  void RecordInterruptedChip(const StationUnit& unit);
  void ShowTotals();
  void ShowState();
  // Operator mode ends only with the administrator's password.
  bool MayLeave();

  Setup setup;
  Job job;
  std::unique_ptr<StationWorkers> workers;
  QList<StationTile*> tiles;
  QLabel* jobLabel;
  QLabel* operatorLabel;
  QLabel* totals;
  QLabel* status;
  QPushButton* startButton;
  QPushButton* stopButton;
  QPushButton* helpButton;
  QPushButton* exitButton;
  QString operatorName;
  // One more key that starts every tile; empty for none.
  QKeySequence startKey;
  const QString runId;
  int rounds = 0;
};

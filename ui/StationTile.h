#pragma once
#include <QFrame>

class QLabel;
class QProgressBar;
class QPushButton;
class StationUnit;

// One socket of the station window: its unit's name, the step and percent,
// the serial number going into the chip, and at the end a word that says
// how the chip came out (PASS, FAIL with where, "not started", "lost"), in
// a colour as well but never in colour alone. A FAIL stays until the
// operator acknowledges it, so that the failed part is not taken for the
// next one.
class StationTile : public QFrame {
  Q_OBJECT

public:
  enum class Verdict { None, Pass, Fail, NotStarted, Lost, Stopped };

  explicit StationTile(const StationUnit& unit, QWidget* parent = nullptr);

  // Shows what the unit's worker has told so far.
  void Refresh();
  // Its worker has ended: the chip's verdict.
  void Ended();
  // A new chip is going in: the last one's verdict goes.
  void Clear();
  Verdict Outcome() const { return verdict; }
  // The big word: "PASS", "FAIL", "not started", "lost", "stopped", or empty.
  QString Word() const;
  // The line under it: the failing step and address, the reason, or the step and percent.
  QString Detail() const;
  QString SerialText() const;
  // A FAIL the operator has not yet acknowledged.
  bool AwaitingAcknowledgement() const { return verdict == Verdict::Fail && !acknowledged; }
  void Acknowledge();
  QPushButton* StartButton() const { return startButton; }
  QPushButton* AcknowledgeButton() const { return acknowledgeButton; }

signals:
  void startRequested();

private:
  static Verdict VerdictOf(const StationUnit& unit);
  void ShowVerdict();
  void ShowSerial();

  const StationUnit& unit;
  QLabel* name;
  QLabel* serial;
  QLabel* word;
  QLabel* detail;
  QProgressBar* progress;
  QPushButton* startButton;
  QPushButton* acknowledgeButton;
  Verdict verdict = Verdict::None;
  bool acknowledged = false;
};

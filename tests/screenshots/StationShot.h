#pragma once
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "tests/support/SimUnit.h"

class frmStation;

// The station window as the pictures show it: a job made by quorven-cli in
// the scratch folder (its image programmed and verified, a serial number in
// its last four bytes) and one simulated unit per entry of unitOptions,
// reached as unitA, unitB, ... there.
class StationShot {
public:
  StationShot(const std::vector<QStringList>& unitOptions, const QStringList& jobOptions = {});

  // What went wrong while setting up; empty when the window can be opened.
  QString Failure() const { return failure; }
  std::unique_ptr<frmStation> Window(bool operatorMode) const;
  // Waits until no tile's worker runs any more.
  static bool WaitUntilIdle(const frmStation& window);

private:
  std::vector<std::unique_ptr<SimUnit>> units;
  QStringList ports;
  QString failure;
};

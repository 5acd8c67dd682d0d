#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QLabel>
#include <QList>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "app/DeviceInfo.h"
#include "ops/OperationTable.h"
#include "tests/support/ModalAnswerer.h"
#include "tests/support/SimUnit.h"
#include "ui/frmFunction.h"
#include "ui/mdiMain.h"

// The real function window, remembering everything the operations showed.
class RecordingFunction : public frmFunction {
public:
  using frmFunction::frmFunction;

  void DrawProgress(int progress) override {
    ProgressShown << progress;
    frmFunction::DrawProgress(progress);
    TimesShown << lblTime->text();
  }
  void ShowMsg(int line, const QString& text) override {
    if (!text.isEmpty()) MsgsShown << QString("%1:%2").arg(line).arg(text);
    frmFunction::ShowMsg(line, text);
  }
  // The six message lines as they read now.
  QStringList Lines() const;

  QList<int> ProgressShown;
  // lblTime as each progress value was drawn.
  QStringList TimesShown;
  QStringList MsgsShown;
};

// A main window connected to a fresh simulated unit, with one catalogue
// record selected and the function window open on it.
class FunctionRig {
public:
  // chip: the unit's starting image (empty: erased).
  FunctionRig(const DeviceInfo& device, const QStringList& simOptions = {}, const QByteArray& chip = {});
  ~FunctionRig();

  // Empty when the unit is up and answered the identify command.
  QString Failure() const { return failure; }

  // Selects the list entry and presses Run; returns when the run has ended.
  void Run(int index);
  // The same for the list entry of the operation.
  void Run(Operation operation) { Run(RowOf(operation)); }
  // The frames the unit received after the identify command.
  QList<QByteArray> Frames() const { return sim.Frames().mid(1); }
  qint64 RunMs() const { return runMs; }

  QTemporaryDir scratch;
  SimUnit sim;
  ModalAnswerer answerer;
  std::unique_ptr<mdiMain> main;
  std::unique_ptr<RecordingFunction> window;

private:
  QString failure;
  qint64 runMs = 0;
};

// A pattern that tells every address apart from its neighbours and from
// the four leading bytes of a block reply.
QByteArray ChipPattern(int size);

QByteArray Hex(const char* text);
// 'R' for one block, with P(92) last.
QByteArray ReadFrame(int block, uint8_t p92);
QList<QByteArray> EndSessionFrames();

// Lists the frames one per line, for a readable difference.
QString Listing(const QList<QByteArray>& frames);

#define QUORVEN_COMPARE_FRAMES(actual, expected)                                                        \
  do {                                                                                                \
    const QList<QByteArray> a_ = (actual), e_ = (expected);                                           \
    if (a_ != e_) QFAIL(qPrintable("frames differ\nactual:\n" + Listing(a_) + "\nexpected:\n" + Listing(e_))); \
  } while (0)

// Read, Program and Verify of a 65,536-byte chip against the simulated unit
// paced like a 57600-baud line. Each is printed as the ratio of its time to
// the wire time of its bytes plus the pauses the operation must make: 1.00
// means the program adds nothing of its own.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSerialPort>
#include <QTimer>
#include <cstdio>

#include "app/modFunc.h"
#include "bench/OpsTiming.h"
#include "buffer/Buffer.h"
#include "link/ParamTable.h"
#include "link/Transport.h"
#include "ops/DeviceOperations.h"
#include "ops/FunctionView.h"

using namespace modFunc;

namespace {

// Only the pause timer; a failure is printed.
class BenchView : public FunctionView {
public:
  BenchView() {
    tmrWait.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tmrWait, &QTimer::timeout, [this] {
      tmrWait.stop();
      ops->tmrWait_Timer();
    });
  }
  DeviceOperations* ops = nullptr;
  bool failed = false;

  void ShowMsg(int, const QString&) override {}
  void DrawProgress(int) override {}
  void ShowCommunicationError() override { failed = true; }
  void ShowDeviceRefused(const QString&) override { failed = true; }
  void CloseAndShowBuffer() override {}
  void StartWaitTimer(int ms) override {
    tmrWait.setInterval(ms);
    tmrWait.start();
  }

private:
  QTimer tmrWait;
};

const OpsTiming::Timing Measurements[] = {OpsTiming::Read, OpsTiming::Program, OpsTiming::Verify};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QProcess unit;
  const QString device = OpsTiming::StartPacedUnit(unit);
  if (device.isEmpty()) return 1;
  QSerialPort cm;
  QTimer totmr;
  AttachLink(&cm, &totmr);
  ConfigurePort();
  cm.setPortName(device);
  if (!cm.open(QIODevice::ReadWrite)) {
    std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(device), qPrintable(cm.errorString()));
    return 1;
  }
  Connected = true;
  InitParamTable();
  Devices[1] = {"27C512", "", "", 1, OpsTiming::ChipBytes, 0, 0, 0};
  SelectedDevice = 1;

  BenchView view;
  DeviceOperations ops(view);
  view.ops = &ops;
  int status = 0;
  for (const OpsTiming::Timing& op : Measurements) {
    if (OperationAtRow(op.index) == Operation::Program)
      for (int a = 0; a < OpsTiming::ChipBytes; ++a) Buffer[a] = OpsTiming::ImageByte(a);
    QElapsedTimer clock;
    clock.start();
    const OperationOutcome outcome = ops.Run(op.index);
    const double seconds = clock.nsecsElapsed() / 1e9;
    const double wire = op.wireBytes * 10.0 / OpsTiming::Baud;
    const double pauses = op.pausesMs / 1000.0;
    const bool ok = !view.failed && outcome.Ok();
    const QByteArray verdict = ok ? QByteArray() : "  FAILED: " + ops.MsgText(0).toLatin1();
    std::printf("%-8s %d bytes: %.3f s; wire %.3f s + pauses %.3f s; ratio %.3f%s\n", op.name,
                OpsTiming::ChipBytes, seconds, wire, pauses, seconds / op.Seconds(), verdict.constData());
    if (!ok) status = 1;
  }
  cm.close();
  unit.terminate();
  unit.waitForFinished(3000);
  return status;
}

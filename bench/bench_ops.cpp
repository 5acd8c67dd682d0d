// Read, Program and Verify of a 65,536-byte chip against the simulated unit
// paced like a 57600-baud line, Program in the page scheme too, and a small
// image in that chip programmed whole and with its blank blocks skipped. Each is printed as the ratio of its time to
// the wire time of its bytes plus the pauses the operation must make: 1.00
// means the program adds nothing of its own.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSerialPort>
#include <QTimer>
#include <cstdio>
#include <map>
#include <string>

#include "app/DeviceInfo.h"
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

// One run of an operation: the chip, how much of the image is more than
// FF, and whether Program skips the blank blocks.
struct Measurement {
  OpsTiming::Timing timing;
  DeviceInfo device;
  int imageBytes;
  bool skipBlank;
};

constexpr int ImageOf8KiB = 8192;
constexpr int BlocksOf8KiB = ImageOf8KiB / 256;

DeviceInfo Chip(const char* name, int16_t algorithm, int16_t pageSize) {
  return {name, "", "", algorithm, OpsTiming::ChipBytes, pageSize, 0, 0};
}

const OpsTiming::Timing ProgramSkipping = OpsTiming::ProgramOf("Program, skipping", false, 256, BlocksOf8KiB);
const OpsTiming::Timing AutoFull =
    OpsTiming::Sequence("Auto", {OpsTiming::Erase, OpsTiming::ProgramOf("", false, 256, OpsTiming::Blocks), OpsTiming::Verify});
const OpsTiming::Timing AutoSkipping = OpsTiming::Sequence(
    "Auto, skipping", {OpsTiming::Erase, OpsTiming::ProgramOf("", false, 256, BlocksOf8KiB), OpsTiming::Verify});

const Measurement Measurements[] = {
    {OpsTiming::Read, Chip("27C512", 1, 0), OpsTiming::ChipBytes, false},
    {OpsTiming::Program, Chip("27C512", 1, 0), OpsTiming::ChipBytes, false},
    {OpsTiming::Verify, Chip("27C512", 1, 0), OpsTiming::ChipBytes, false},
    {OpsTiming::ProgramOf("Program, pages of 128", true, 128, OpsTiming::ChipBytes / 128), Chip("24C512", 20, 128),
     OpsTiming::ChipBytes, false},
    {OpsTiming::ProgramOf("Program, pages of 64", true, 64, OpsTiming::ChipBytes / 64), Chip("24C512", 20, 64),
     OpsTiming::ChipBytes, false},
    {OpsTiming::ProgramOf("Program, 8 KiB image", false, 256, OpsTiming::Blocks), Chip("27C512", 1, 0), ImageOf8KiB,
     false},
    {ProgramSkipping, Chip("27C512", 1, 0), ImageOf8KiB, true},
    {AutoFull, Chip("27C512", 1, 0), ImageOf8KiB, false},
    {AutoSkipping, Chip("27C512", 1, 0), ImageOf8KiB, true},
};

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
  SelectedDevice = 1;
  // Auto as a user runs it on a small file in a large chip.
  AutoCount = 3;
  AutoSteps[1] = 1;
  AutoSteps[2] = 3;
  AutoSteps[3] = 4;

  BenchView view;
  DeviceOperations ops(view);
  view.ops = &ops;
  int status = 0;
  std::map<std::string, double> took;
  for (const Measurement& m : Measurements) {
    const OpsTiming::Timing& op = m.timing;
    Devices[1] = m.device;
    Buffer.fill(0xFF);
    for (int a = 0; a < m.imageBytes; ++a) Buffer[a] = OpsTiming::ImageByte(a);
    ops.SkipBlankBlocks = m.skipBlank;
    QElapsedTimer clock;
    clock.start();
    const OperationOutcome outcome = ops.Run(op.index);
    const double seconds = clock.nsecsElapsed() / 1e9;
    took[op.name] = seconds;
    const double wire = op.wireBytes * 10.0 / OpsTiming::Baud;
    const double pauses = op.pausesMs / 1000.0;
    const bool ok = !view.failed && outcome.Ok();
    // Auto tells its outcome on the line of its last step.
    const int lastLine = OperationAtRow(op.index) == Operation::Auto ? 2 : 0;
    const QByteArray verdict = ok ? QByteArray() : "  FAILED: " + ops.MsgText(lastLine).toLatin1();
    std::printf("%-22s %d bytes: %.3f s; wire %.3f s + pauses %.3f s; ratio %.3f%s\n", op.name,
                OpsTiming::ChipBytes, seconds, wire, pauses, seconds / op.Seconds(), verdict.constData());
    if (!ok) status = 1;
  }
  // The pauses of the opening and the closing are the same for both; beside
  // them only the blocks sent count.
  const double programFull = took["Program, 8 KiB image"], programSkipping = took[ProgramSkipping.name];
  const double programPauses = OpsTiming::Program.pausesMs / 1000.0;
  std::printf("Program of an 8 KiB image, skipping blank blocks: %.3f of the full Program, %.3f beside their "
              "fixed pauses (aim at most 0.15)\n",
              programSkipping / programFull, (programSkipping - programPauses) / (programFull - programPauses));
  const double autoFull = took[AutoFull.name], autoSkipping = took[AutoSkipping.name];
  std::printf("Auto (Erase, Program, Verify), skipping blank blocks: %.1f%% less time, %.2f times as fast "
              "(aim at least 40%% faster)\n",
              100.0 * (autoFull - autoSkipping) / autoFull, autoFull / autoSkipping);
  cm.close();
  unit.terminate();
  unit.waitForFinished(3000);
  return status;
}

// Measures the link against the simulated unit paced like a 57600-baud line:
// the program's own time per exchange beyond the wire time of its bytes, and
// the processor time it spends while it waits through time-outs and pauses.
// Prints the figures; the aims are under 1 ms per exchange and under 1% of
// the waiting time.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <ctime>

#include "link/Frames.h"
#include "link/Transport.h"
#include "link/WaitLoop.h"

using namespace modFunc;

namespace {

constexpr double BitsPerByte = 10.0;
constexpr double Baud = 57600.0;

double WireSeconds(int bytes) { return bytes * BitsPerByte / Baud; }

struct Sim {
  QTemporaryDir dir;
  QProcess process;
  QString link;
  explicit Sim(const QStringList& options) {
    link = dir.filePath("tty");
    process.start(QUORVEN_SIM_PATH, QStringList{"--link", link} + options);
    process.waitForReadyRead(5000);
  }
  ~Sim() {
    process.terminate();
    process.waitForFinished(3000);
  }
};

double ProcessorSeconds() { return double(std::clock()) / CLOCKS_PER_SEC; }

// Average milliseconds beyond the wire time, over count exchanges of frame.
double OverheadMs(const QByteArray& frame, int16_t replyLength, int count) {
  QElapsedTimer clock;
  clock.start();
  for (int i = 0; i < count; ++i) {
    Exchange(frame, replyLength);
    if (TimedOut || RxText.size() != replyLength) {
      std::fprintf(stderr, "exchange %d failed\n", i);
      return -1;
    }
  }
  const double perExchange = clock.nsecsElapsed() / 1e9 / count;
  return (perExchange - WireSeconds(int(frame.size()) + replyLength)) * 1000;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QSerialPort cm;
  QTimer totmr;
  AttachLink(&cm, &totmr);
  ConfigurePort();

  {
    Sim instant({});
    cm.setPortName(instant.link);
    cm.open(QIODevice::ReadWrite);
    std::printf("round trip to an unpaced unit (program, pty and unit together):\n");
    std::printf("  'V': %.3f ms   'R': %.3f ms\n", OverheadMs(Frame('V', {5, 0, 50}), 1, 200) + WireSeconds(9) * 1000,
                OverheadMs(Frame('R', {0, 0, 0, 0xFF, 8}), 260, 50) + WireSeconds(270) * 1000);
    cm.close();
  }

  {
    Sim paced({"--baud", "57600"});
    cm.setPortName(paced.link);
    if (!cm.open(QIODevice::ReadWrite)) {
      std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(paced.link), qPrintable(cm.errorString()));
      return 1;
    }
    cm.clear(QSerialPort::Input);
    const double session = OverheadMs(Frame('V', {5, 0, 50}), 1, 200);
    const double block = OverheadMs(Frame('R', {0, 0, 0, 0xFF, 8}), 260, 50);
    std::printf("exchange overhead beyond wire time at 57600 baud (aim < 1 ms):\n");
    std::printf("  'V' (8 bytes out, 1 back):    %.3f ms\n", session);
    std::printf("  'R' (10 bytes out, 260 back): %.3f ms\n", block);
    cm.close();
  }

  {
    Sim silent({"--silent"});
    cm.setPortName(silent.link);
    cm.open(QIODevice::ReadWrite);
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = ProcessorSeconds();
    // Five one-second time-outs; before each frame after the first, the grace
    // of the reply that did not come.
    for (int i = 0; i < 5; ++i) Exchange(Frame('V', {0, 0, 0}), 1);
    QTimer tmrWait;
    tmrWait.setSingleShot(true);
    bool waitDone = false;
    QObject::connect(&tmrWait, &QTimer::timeout, [&] { waitDone = true; });
    for (int i = 0; i < 10; ++i) {  // ten 500 ms pauses
      waitDone = false;
      tmrWait.start(500);
      WaitUntil([&] { return waitDone; });
    }
    const double wall = clock.nsecsElapsed() / 1e9;
    const double cpu = ProcessorSeconds() - cpuBefore;
    std::printf("processor time while waiting (aim < 1%%): %.3f s over %.1f s = %.2f%%\n", cpu, wall,
                100 * cpu / wall);
  }
  return 0;
}

/*
 * Sets up the real main and function windows on a simulated unit, so that tests can run an
 * operation and look at the frames it sent. The constructor starts the unit, puts one device in
 * the global catalogue and connects through the environment variable for COM1. Run then presses
 * the window's button and times it. The free functions build expected frames and chip contents.
 */
#include "tests/ops/FunctionRig.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "app/modFunc.h"
#include "link/ParamTable.h"

using namespace modFunc;

QStringList RecordingFunction::Lines() const {
  QStringList lines;
  for (QLabel* label : lblMsg) lines << label->text();
  return lines;
}

namespace {

QStringList WithChip(const QTemporaryDir& scratch, const DeviceInfo& device, QStringList options,
                     const QByteArray& chip) {
  // The size is kept within 1 to 65536: a record with size 0 starts a one-byte chip.
  options << "--size" << QString::number(qBound(1, device.Size, 65536));
  if (!chip.isEmpty()) {
    const QString path = scratch.filePath("chip-start.bin");
    QFile file(path);
    // The file is closed at the end of this block, so the image is on disk before the unit is
    // started with its path.
    if (file.open(QIODevice::WriteOnly)) file.write(chip);
    options << "--load" << path;
  }
  return options;
}

}  // namespace

// The unit's options need the scratch folder, so scratch must stay declared before sim. After a
// failure window stays null, and a test has to check Failure() before calling Run.
FunctionRig::FunctionRig(const DeviceInfo& device, const QStringList& simOptions, const QByteArray& chip)
    : sim(WithChip(scratch, device, simOptions, chip)) {
  if (!sim.IsRunning()) {
    failure = "the simulated unit did not start: " + sim.Errors();
    return;
  }
  InitParamTable();
  Devices = {};
  Devices[1] = device;
  DeviceCount = 1;
  SelectedDevice = 1;
  ComPort = 1;
  // Must be set before ConnectProgrammer, so that COM1 leads to the simulated unit.
  qputenv("QUORVEN_COM1", sim.LinkPath().toLocal8Bit());
  main = std::make_unique<mdiMain>();
  main->ConnectProgrammer();
  const auto messages = answerer.TakeMessages();
  if (!Connected || messages.size() != 1 || messages[0].title != "Device Found!") {
    failure = "the unit was not found: " + sim.Errors();
    return;
  }
  window = std::make_unique<RecordingFunction>(main.get());
  window->show();
}

FunctionRig::~FunctionRig() {
  // The function window was built on the main window and goes first; sim, a member, outlives both.
  window.reset();
  main.reset();
  qunsetenv("QUORVEN_COM1");
  Connected = false;
}

void FunctionRig::Run(int index) {
  window->listFunction->setCurrentRow(index);
  QElapsedTimer clock;
  clock.start();
  window->cmdRun->click();
  runMs = clock.elapsed();
}

QByteArray ChipPattern(int size) {
  QByteArray bytes(size, 0);
  // Neighbours differ by 7. Since 256 times 7 is a multiple of 256, i / 256 is what separates
  // pages: address 0 gives 0x31, address 256 gives 0x32.
  for (int i = 0; i < size; ++i) bytes[i] = char((i * 7 + i / 256 + 0x31) & 0xFF);
  return bytes;
}

QByteArray Hex(const char* text) { return QByteArray::fromHex(text); }

QByteArray ReadFrame(int block, uint8_t p92) {
  // Block 0x1F with 8 gives 00 00 00 06 52 1F 00 1F FF 08, the block's first and last address. The
  // zero is appended as a char because a string would end there.
  return Hex("0000000652") + char(block) + '\0' + char(block) + '\xFF' + char(p92);
}

QList<QByteArray> EndSessionFrames() { return {Hex("0000000456000000"), Hex("000000025300")}; }

QString Listing(const QList<QByteArray>& frames) {
  QStringList lines;
  for (const QByteArray& frame : frames) lines << QString::fromLatin1(frame.toHex(' ').toUpper());
  return lines.join('\n');
}

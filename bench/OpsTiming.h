#pragma once
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <initializer_list>

// What Read, Program and Verify of a 65,536-byte chip must cost on a
// 57600-baud line: the wire time of every frame and reply plus the pauses
// the operation is told to make. A benchmark divides its measured time by
// this; 1.00 means the program adds nothing of its own.
namespace OpsTiming {

constexpr int Baud = 57600;
constexpr int ChipBytes = 65536;
constexpr int Blocks = ChipBytes / 256;

// Opening 'V' and 'S' (or 'T') with their one-byte replies, and EndSession.
constexpr long long ReadOpening = (8 + 1) + (10 + 1);
constexpr long long ProgramOpening = (8 + 1) + (12 + 1);
constexpr long long Closing = (8 + 1) + (6 + 1);

struct Timing {
  const char* name;
  // The function window's list index.
  int index;
  // Frames and replies, both directions.
  long long wireBytes;
  int pausesMs;
  const char* success;

  double Seconds() const { return wireBytes * 10.0 / Baud + pausesMs / 1000.0; }
};

// The quiet the line must keep after an operation's last reply before its
// outcome is told, once per operation.
constexpr int QuietGuardMs = 20;

constexpr Timing Read{"Read", 0, ReadOpening + Blocks * (10 + 260) + Closing, 200 + 200 + QuietGuardMs + 500,
                      "Reading ...   OK!"};

// Program of blocksSent blocks of blockBytes: 'D' with its data and 'W',
// each with its one-byte reply. The page scheme opens with 'S', the others
// with 'T'.
constexpr Timing ProgramOf(const char* name, bool pageScheme, int blockBytes, int blocksSent) {
  return {name, 3,
          (pageScheme ? ReadOpening : ProgramOpening) + blocksSent * ((5 + blockBytes + 1) + (12 + 1)) + Closing,
          500 + 200 + QuietGuardMs + 500, "Programming ...   OK!"};
}
constexpr Timing Program = ProgramOf("Program", false, 256, Blocks);
constexpr Timing Verify{"Verify", 4, ReadOpening + Blocks * (10 + 260) + Closing, 200 + 200 + QuietGuardMs + 500,
                        "Verifying ...   OK!"};

// Erase of the 'T' scheme's chips with its session's end: 'V', 'S' and two
// 'E', each followed by 200 ms.
constexpr Timing Erase{"Erase", 1, (8 + 1) + (10 + 1) + 2 * (6 + 1) + Closing, 4 * 200 + QuietGuardMs + 500,
                       "Erasing ...OK"};

// Auto's steps one after the other; its line is the last step's.
constexpr Timing Sequence(const char* name, std::initializer_list<Timing> steps) {
  Timing all{name, 6, 0, 0, ""};
  for (const Timing& step : steps) {
    all.wireBytes += step.wireBytes;
    all.pausesMs += step.pausesMs;
    all.success = step.success;
  }
  return all;
}

// The image Program writes: every address tells itself apart from its neighbours.
inline uint8_t ImageByte(int address) { return uint8_t(address * 7 + address / 256); }

// Detection: the identify frame and its reply, inside its fixed 100 ms wait.
constexpr Timing Detection{"Detection", -1, 5 + 12, 100, ""};

// Starts the unit paced at Baud for a chip of ChipBytes, without a chip dump
// (writing one after every 'W' would be the unit's time, not the program's);
// its device path, or an empty text when it did not start.
inline QString StartPacedUnit(QProcess& unit, const QStringList& options = {}) {
  unit.start(QUORVEN_SIM_PATH,
             QStringList{"--baud", QString::number(Baud), "--size", QString::number(ChipBytes)} + options);
  if (unit.waitForStarted(5000))
    while (!unit.canReadLine() && unit.waitForReadyRead(5000)) {
    }
  const QString device = QString::fromLocal8Bit(unit.readLine()).trimmed();
  if (device.isEmpty())
    std::fprintf(stderr, "the simulated unit did not start: %s\n", unit.readAllStandardError().constData());
  return device;
}

}  // namespace OpsTiming

#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sim {

// One frame the unit receives: the frame-th of all, or the occurrence-th
// frame of letter.
struct ChosenFrame {
  long frame = 0;
  char letter = 0;
  long occurrence = 0;
};

// A fault tied to one frame, with its time in ms and, for noise, the time
// between two noise bytes.
struct FrameFault {
  ChosenFrame which;
  int ms = 0;
  int everyMs = 0;
};

struct Options {
  std::string linkPath;
  std::string logPath;
  std::string loadPath;
  std::string dumpPath;
  long size = 65536;

  bool silent = false;
  std::string silentTo;
  long silentAfter = -1;
  int delayMs = 0;
  std::map<char, int> letterDelayMs;
  std::vector<FrameFault> late;
  std::vector<FrameFault> twice;
  std::vector<FrameFault> stray;
  std::vector<FrameFault> noise;
  std::vector<FrameFault> reset;
  std::vector<FrameFault> repeatBlock;
  int identifyLen = 12;
  int longEraseBytes = 3;
  long wErrorAddress = -1;
  int wReply = -1;
  int wShort = -1;
  int splitEMs = -1;
  std::map<long, uint8_t> stuck;
  bool flash = false;
  long hangupAfter = -1;
  int replugMs = 300;
  int extra = 0;
  std::string extraTo;  // empty: every letter
  int chunkBytes = 0;
  int chunkMs = 0;
  int burst = 1;
  int stale = 0;
  long baud = 0;
  bool withParent = false;

  bool help = false;
  bool version = false;
};

// Fills options from the command line; false with a message on bad input.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error);
std::string HelpText();

}  // namespace sim

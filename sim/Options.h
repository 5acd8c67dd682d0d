#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sim {

// One answer held back: the frame-th frame the unit receives, or the
// occurrence-th frame of letter, answered ms late.
struct LateAnswer {
  long frame = 0;
  char letter = 0;
  long occurrence = 0;
  int ms = 0;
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
  std::vector<LateAnswer> late;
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

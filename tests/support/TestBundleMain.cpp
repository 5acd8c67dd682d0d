#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "tests/support/TestBundle.h"

namespace {

// By name, so that the list an unknown name prints is in order.
std::map<std::string, TestBundle::Run>& Tests() {
  static std::map<std::string, TestBundle::Run> tests;
  return tests;
}

// "/path/to/tst_cli_events.cpp" is the test tst_cli_events.
std::string TestName(const char* sourceFile) {
  std::string name = sourceFile;
  const auto slash = name.find_last_of('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const auto dot = name.find_last_of('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

}  // namespace

bool TestBundle::Register(const char* sourceFile, Run run) {
  Tests()[TestName(sourceFile)] = run;
  return true;
}

// PROGRAM TEST [Qt Test's arguments]: TEST's class runs as its own program would.
int main(int argc, char* argv[]) {
  const auto test = argc > 1 ? Tests().find(argv[1]) : Tests().end();
  if (test == Tests().end()) {
    std::fprintf(stderr, "usage: %s TEST [Qt Test's options and functions]\nTEST is one of:\n", argv[0]);
    for (const auto& [name, run] : Tests()) std::fprintf(stderr, "  %s\n", name.c_str());
    return argc > 1 && std::strcmp(argv[1], "--list") == 0 ? 0 : 1;
  }
  // The test sees itself as the program: Qt Test names it in its output.
  argv[1] = argv[0];
  return test->second(argc - 1, argv + 1);
}

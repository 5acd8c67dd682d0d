#pragma once
#include <optional>

// Qt reads file names as UTF-8, and a name that is not valid UTF-8 comes out
// of the decoding as another name (its stray bytes replaced). The first
// argument (1 and on) whose bytes do not survive that, if any: a run must
// not read or write a file other than the one it was given.
std::optional<int> FirstUndecodableArgument(int argc, char* argv[]);

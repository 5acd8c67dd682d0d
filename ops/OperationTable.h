#pragma once
#include <QString>
#include <vector>

// The device operations in the function window's order. The first six are
// also the Auto sequence's step codes 0 to 5.
enum class Operation { Read, Erase, Blank, Program, Verify, Lock, Auto };

struct OperationInfo {
  Operation operation;
  // The function window's list entry and the Auto editor's step name.
  QString caption;
  // The command line's verb.
  QString verb;
  // Whether it may be a step of the Auto sequence.
  bool autoStep;
};

// Every operation, in the list's order: index i is listFunction row i.
const std::vector<OperationInfo>& Operations();
// The operations that may be Auto steps, index = step code.
std::vector<OperationInfo> AutoStepOperations();

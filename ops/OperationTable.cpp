#include "ops/OperationTable.h"

const std::vector<OperationInfo>& Operations() {
  static const std::vector<OperationInfo> operations{
      {Operation::Read, "Read", "read", true},          {Operation::Erase, "Erase", "erase", true},
      {Operation::Blank, "Blank", "blank", true},       {Operation::Program, "Program", "program", true},
      {Operation::Verify, "Verify", "verify", true},    {Operation::Lock, "Lock", "lock", true},
      {Operation::Auto, "Auto", "auto", false},
  };
  return operations;
}

std::vector<OperationInfo> AutoStepOperations() {
  std::vector<OperationInfo> steps;
  for (const OperationInfo& info : Operations())
    if (info.autoStep) steps.push_back(info);
  return steps;
}

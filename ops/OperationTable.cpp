/*
 * Keeps one table with a row per operation and looks rows up by operation, list row or Auto step
 * code. List row and step code are separate keys: the first is the position in the table, the
 * second a number written in the row.
 */
#include "ops/OperationTable.h"

#include <algorithm>

#include "ops/DeviceOperations.h"

const std::vector<OperationInfo>& Operations() {
  using F = FileUse;
  using D = DeviceOperations;
  // Built once, on the first call, and never changed, so references into it stay valid.
  static const std::vector<OperationInfo> operations{
      {Operation::Read, "Read", "read", 0, F::SavesChip, false, false, &D::ReadDevice},
      {Operation::Erase, "Erase", "erase", 1, F::None, false, true, &D::EraseDevice},
      {Operation::Blank, "Blank", "blank", 2, F::None, false, true, &D::BlankCheck},
      {Operation::Program, "Program", "program", 3, F::LoadsBuffer, true, true, &D::ProgramDevice},
      {Operation::Verify, "Verify", "verify", 4, F::LoadsBuffer, false, true, &D::VerifyDevice},
      // Lock runs as many times as the chip's algorithm asks.
      {Operation::Lock, "Lock", "lock", 5, F::None, false, true, &D::LockRuns},
      {Operation::Auto, "Auto", "auto", std::nullopt, F::LoadsBuffer, true, true, nullptr},
  };
  return operations;
}

int RowOf(Operation operation) {
  const std::vector<OperationInfo>& operations = Operations();
  const auto row = std::find_if(operations.begin(), operations.end(),
                                [&](const OperationInfo& info) { return info.operation == operation; });
  // An operation without a row would give the table's size, 7, which OperationInfoOf cuts back to
  // the last index.
  return int(row - operations.begin());
}

const OperationInfo& OperationInfoOf(Operation operation) {
  // Every Operation has its row.
  return Operations()[size_t(std::min(RowOf(operation), int(Operations().size()) - 1))];
}

std::optional<Operation> OperationAtRow(int row) {
  if (row < 0 || row >= int(Operations().size())) return std::nullopt;
  return Operations()[size_t(row)].operation;
}

std::optional<Operation> OperationOfAutoCode(int code, const std::vector<OperationInfo>& rows) {
  // Auto's empty code equals no int, so Auto is never found; of duplicate codes the first row
  // wins.
  for (const OperationInfo& info : rows)
    if (info.autoCode == code) return info.operation;
  return std::nullopt;
}

std::vector<OperationInfo> AutoStepOperations() {
  std::vector<OperationInfo> steps;
  // Tests whether a code is present, not its value, so Read's 0 counts.
  for (const OperationInfo& info : Operations())
    if (info.autoCode) steps.push_back(info);
  return steps;
}

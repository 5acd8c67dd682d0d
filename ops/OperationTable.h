#pragma once
#include <QString>
#include <optional>
#include <vector>

class DeviceOperations;

// The device operations in the function window's order.
enum class Operation { Read, Erase, Blank, Program, Verify, Lock, Auto };

// What the command line's FILE is to an operation.
enum class FileUse {
  None,
  // The chip's range is written to it after the operation succeeded.
  SavesChip,
  // It is loaded into the buffer before the operation runs.
  LoadsBuffer,
};

// Everything a front end needs to know about an operation.
struct OperationInfo {
  Operation operation;
  // The function window's list entry and the Auto editor's step name.
  QString caption;
  // The command line's verb.
  QString verb;
  // The step code auto.cfg stores for it; nothing when it cannot be a step.
  // Written out, so that a new row can never renumber a stored sequence.
  std::optional<int> autoCode;
  FileUse file;
  // Whether a serial number may be written into the buffer before each chip.
  bool serialApplies;
  // Whether the command line may run it chip after chip.
  bool repeatApplies;
  // What a run of it does, without its session's closing, alone or as an
  // Auto step; nothing for Auto, which runs its steps and is never one.
  void (DeviceOperations::*run)();
};

// Every operation, in the list's order: row i is listFunction row i.
const std::vector<OperationInfo>& Operations();
const OperationInfo& OperationInfoOf(Operation operation);
// The operation of a list row; nothing for a row that is none (-1: no selection).
std::optional<Operation> OperationAtRow(int row);
// The list row of an operation.
int RowOf(Operation operation);
// The operation an Auto step code stands for; nothing for a code no operation
// has. The rows to search are Operations() unless given.
std::optional<Operation> OperationOfAutoCode(int code, const std::vector<OperationInfo>& rows = Operations());
// The operations that may be Auto steps, in the list's order.
std::vector<OperationInfo> AutoStepOperations();

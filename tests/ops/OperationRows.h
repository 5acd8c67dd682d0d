#pragma once
#include "ops/OperationTable.h"

// The function window's rows, by the operations they run.
inline const int Read = RowOf(Operation::Read), Erase = RowOf(Operation::Erase), Blank = RowOf(Operation::Blank),
                 Program = RowOf(Operation::Program), Verify = RowOf(Operation::Verify),
                 Lock = RowOf(Operation::Lock), Auto = RowOf(Operation::Auto);

#pragma once
#include <array>
#include <cstdint>

namespace modFunc {

constexpr int ParamColumns = 95;
constexpr int ParamRows = 51;

// ParamTable[column][row]: the parameter bytes every command copies into its frame.
extern std::array<std::array<uint8_t, ParamRows>, ParamColumns> ParamTable;

void InitParamTable();

// ParamTable(column, row); 0 for a cell outside the table.
uint8_t ParamCell(int column, int row);

}  // namespace modFunc

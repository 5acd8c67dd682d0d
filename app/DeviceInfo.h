#pragma once
#include <QString>
#include <cstdint>
#include <optional>

#include "app/Problem.h"

// One record of the device catalogue.
struct DeviceInfo {
  QString Name;
  QString Text2;
  QString Text3;
  int16_t Algorithm = 0;
  int32_t Size = 0;
  int16_t PageSize = 0;
  int16_t Aux1 = 0;
  int16_t Aux2 = 0;
};

// The record of no device: what SelectedDeviceInfo gives when the number
// names no entry, and every catalogue slot after the last record.
bool IsEmptyRecord(const DeviceInfo& device);

// Why a record lies outside what the operations can drive (an algorithm code
// without a row in the parameter table, a size the 16-bit addresses cannot
// reach or that is not made of whole 256-byte blocks, a page size the page
// scheme cannot split blocks by), the faults joined by "; ". Every
// valid page size divides 256, so whole blocks are whole pages too. Nothing
// when it is within the design.
MaybeProblem DesignFault(const DeviceInfo& device);

#pragma once
#include <QString>
#include <cstdint>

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

// Why a record lies outside what the operations can drive (an algorithm code
// without a row in the parameter table, a size the 16-bit addresses cannot
// reach, a page size the page scheme cannot split blocks by); empty when it
// is within the design.
QString DesignFault(const DeviceInfo& device);

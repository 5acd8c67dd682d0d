#include "app/DeviceInfo.h"

#include <QStringList>

namespace {

// The unit of Read, Blank check and Verify, and of Program outside the page scheme.
constexpr int32_t BlockBytes = 256;

}  // namespace

bool IsEmptyRecord(const DeviceInfo& device) {
  return device.Name.isEmpty() && device.Text2.isEmpty() && device.Text3.isEmpty() && device.Algorithm == 0 &&
         device.Size == 0 && device.PageSize == 0 && device.Aux1 == 0 && device.Aux2 == 0;
}

MaybeProblem DesignFault(const DeviceInfo& device) {
  QStringList faults;
  if (device.Algorithm < 0 || device.Algorithm > 50)
    faults << QString("its algorithm code %1 is outside 0 to 50").arg(device.Algorithm);
  if (device.Size < 0 || device.Size > 65536)
    faults << QString("its size %1 is outside 0 to 65536 bytes").arg(device.Size);
  else if (device.Size < BlockBytes)
    faults << QString("its size %1 is below one block of %2 bytes").arg(device.Size).arg(BlockBytes);
  // A tail of a block would be left unread, unverified or written half.
  else if (device.Size % BlockBytes != 0)
    faults << QString("its size %1 is not a whole number of %2-byte blocks").arg(device.Size).arg(BlockBytes);
  const bool pageScheme = device.Algorithm >= 20 && device.Algorithm <= 29;
  const int p = device.PageSize;
  const bool pageSizeValid = p == 1 || p == 2 || p == 4 || p == 8 || p == 16 || p == 32 || p == 64 || p == 128;
  if (pageScheme && !pageSizeValid)
    faults << QString("its page size %1 is not 1, 2, 4, 8, 16, 32, 64 or 128").arg(device.PageSize);
  if (faults.isEmpty()) return std::nullopt;
  return Problem{faults.join("; ")};
}

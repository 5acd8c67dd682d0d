#include "app/DeviceInfo.h"

#include <QStringList>

QString DesignFault(const DeviceInfo& device) {
  QStringList faults;
  if (device.Algorithm < 0 || device.Algorithm > 50)
    faults << QString("its algorithm code %1 is outside 0 to 50").arg(device.Algorithm);
  if (device.Size < 0 || device.Size > 65536)
    faults << QString("its size %1 is outside 0 to 65536 bytes").arg(device.Size);
  const bool pageScheme = device.Algorithm >= 20 && device.Algorithm <= 29;
  const int p = device.PageSize;
  const bool pageSizeValid = p == 1 || p == 2 || p == 4 || p == 8 || p == 16 || p == 32 || p == 64 || p == 128;
  if (pageScheme && !pageSizeValid)
    faults << QString("its page size %1 is not 1, 2, 4, 8, 16, 32, 64 or 128").arg(device.PageSize);
  return faults.join("; ");
}

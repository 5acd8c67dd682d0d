#include "ops/DeviceRefusal.h"

#include "app/DeviceInfo.h"
#include "app/modFunc.h"

using namespace modFunc;

MaybeProblem DeviceRefusal() {
  const DeviceInfo& device = SelectedDeviceInfo();
  if (SelectedDevice < 1 || IsEmptyRecord(device))
    return Problem{"No device is selected. Choose the chip in the socket with Device, Select first."};
  // A record the commands cannot address would index past the table or the
  // buffer; nothing at all goes to the programmer for it.
  const auto fault = DesignFault(device);
  if (!fault) return std::nullopt;
  return Problem{QString("The device \"%1\" cannot be driven: %2.").arg(device.Name, fault->text)};
}

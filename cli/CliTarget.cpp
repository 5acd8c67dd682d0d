#include "cli/CliTarget.h"

#include "app/modFunc.h"
#include "production/NumberText.h"

using namespace modFunc;

QString PortChoice::Name() const { return comPort > 0 ? QString("COM%1").arg(comPort) : path; }

Detection PortChoice::Detect() const { return comPort > 0 ? DetectProgrammer(comPort) : DetectProgrammerOn(path); }

QString PortChoice::FailureMessage(const Detection& detection) const {
  if (detection.result == Detection::CannotOpen)
    return comPort > 0 ? CannotOpenText(comPort, detection.reason) : detection.reason;
  // The window's words for a port on which nothing answered.
  QString text = comPort > 0 ? NotFoundText(comPort) : QString("Cannot find device at %1 !").arg(path);
  if (comPort > 0 && !detection.device.isEmpty()) text += " (" + detection.device + ")";
  return text;
}

std::optional<PortChoice> ParsePortChoice(const QString& text, QString* error) {
  PortChoice choice;
  const bool comName = text.startsWith("COM", Qt::CaseInsensitive) && DecimalValue(text.mid(3));
  if (DecimalValue(text) || comName) {
    const auto number = DecimalValue(comName ? text.mid(3) : text);
    if (*number < 1 || *number > 16) {
      *error = QString("--port %1: a COM number is 1 to 16").arg(text);
      return std::nullopt;
    }
    choice.comPort = int16_t(*number);
    return choice;
  }
  if (text.startsWith("usb:", Qt::CaseInsensitive)) {
    choice.usbSerial = text.mid(4);
    if (choice.usbSerial.isEmpty()) {
      *error = "--port usb: needs the unit's USB serial number, as quorven-cli ports lists it";
      return std::nullopt;
    }
    return choice;
  }
  if (text.isEmpty()) {
    *error = "--port needs a COM number or a device path";
    return std::nullopt;
  }
  choice.path = text;
  return choice;
}

std::optional<int16_t> FindDevice(const QString& text, QString* error) {
  for (int k = 1; k <= DeviceCount && k <= MaxDevices; ++k)
    if (Devices[k].Name.compare(text, Qt::CaseInsensitive) == 0) return int16_t(k);
  if (const auto index = DecimalValue(text); index && *index >= 1 && *index <= uint64_t(DeviceCount))
    return int16_t(*index);
  *error = QString("--device %1: the catalogue (%2 records) has no device of that name or index;"
                   " quorven-cli devices lists them")
               .arg(text)
               .arg(DeviceCount);
  return std::nullopt;
}

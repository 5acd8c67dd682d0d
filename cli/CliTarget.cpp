/*
 * Turns the texts of --port and --device into a port choice and a catalogue index, and gives the
 * chosen port its name, detection and failure message. Those methods look at comPort alone: above
 * 0 it is a COM port, otherwise path is used. A usb: choice leaves both unset, so its path must be
 * filled in before the methods are of use.
 */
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
  // A path already names the device in the message, so only a COM port has it appended.
  if (comPort > 0 && !detection.device.isEmpty()) text += " (" + detection.device + ")";
  return text;
}

Result<PortChoice> ParsePortChoice(const QString& text) {
  PortChoice choice;
  // "COM3" leaves "3" and counts; a text such as "COMx" has no number after the prefix and ends up
  // below as a path.
  const bool comName = text.startsWith("COM", Qt::CaseInsensitive) && DecimalValue(text.mid(3));
  if (DecimalValue(text) || comName) {
    const auto number = DecimalValue(comName ? text.mid(3) : text);
    // The range is tested before the cast to int16_t, which could otherwise turn a huge number
    // into a valid one.
    if (*number < 1 || *number > 16) return Problem(QString("--port %1: a COM number is 1 to 16").arg(text));
    choice.comPort = int16_t(*number);
    return choice;
  }
  if (text.startsWith("usb:", Qt::CaseInsensitive)) {
    choice.usbSerial = text.mid(4);
    if (choice.usbSerial.isEmpty())
      return Problem("--port usb: needs the unit's USB serial number, as quorven-cli ports lists it");
    return choice;
  }
  if (text.isEmpty()) return Problem("--port needs a COM number or a device path");
  choice.path = text;
  return choice;
}

Result<int16_t> FindDevice(const QString& text) {
  // The name is tried first, so a record named in digits wins over the index of the same value.
  if (const auto named = DeviceIndexNamed(text)) return *named;
  if (const auto index = DecimalValue(text); index && *index >= 1 && *index <= uint64_t(DeviceCount))
    return int16_t(*index);
  return Problem(QString("--device %1: the catalogue (%2 records) has no device of that name or index;"
                         " quorven-cli devices lists them")
                     .arg(text)
                     .arg(DeviceCount));
}

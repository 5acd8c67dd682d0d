#pragma once
#include <QString>
#include <cstdint>

namespace modFunc {

// What a detection found, for a front end to show in its own way.
struct Detection {
  enum Result { Found, NotFound, CannotOpen };
  Result result = NotFound;
  // Found: the 12 bytes the programmer answered the identify command with.
  QString firmware;
  // The device the COM number or path opened (empty when none is present).
  QString device;
  // CannotOpen: why, naming the device ("/dev/ttyACM0: Permission denied
  // (is your user in the dialout group?)", "/dev/ttyACM0 is in use by
  // another program (pid 4242)", or that no port is present for the number).
  QString reason;
};

// How both front ends word a detection: the firmware found, nothing
// answering on a COM number, and a COM number whose port cannot be opened.
QString FirmwareText(const QString& firmware);
QString NotFoundText(int16_t comPort);
QString CannotOpenText(int16_t comPort, const QString& reason);

// Opens the attached port on the device COM number comPort maps to, clears
// its input, sends the identify command, waits the fixed 100 ms and takes a
// reply of exactly 12 bytes as the programmer. Sets Connected; on NotFound
// the port is closed again. Holds the busy state while it runs.
Detection DetectProgrammer(int16_t comPort);
// The same on a device path given directly (the command line's --port PATH).
Detection DetectProgrammerOn(const QString& device);

}  // namespace modFunc

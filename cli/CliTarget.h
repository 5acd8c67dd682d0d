#pragma once
#include <QString>
#include <cstdint>

#include "app/Problem.h"
#include "link/Detection.h"

// Which port the programmer is looked for on: a COM number, mapped to a
// device as the window program maps it, or a device path given directly.
struct PortChoice {
  int16_t comPort = 0;
  QString path;
  // usb:SERIAL, until it is resolved into path.
  QString usbSerial;

  // "COM3" or the path, as messages name the port.
  QString Name() const;
  modFunc::Detection Detect() const;
  // The not-found or cannot-open message for a detection on this port.
  QString FailureMessage(const modFunc::Detection& detection) const;
};

// "3", "COM3" (any case), "usb:SERIAL" or a path; the reason it is none for a COM
// number outside 1 to 16 or an empty text.
Result<PortChoice> ParsePortChoice(const QString& text);

// The catalogue index of the record named text (case-insensitive), or else
// of the record with that index; the reason it is none when neither is in
// the catalogue.
Result<int16_t> FindDevice(const QString& text);

#pragma once
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

#include "production/ChipSteps.h"

// One chip as the history keeps it.
struct ChipRecord {
  QString started;
  QString ended;
  QString host;
  QString operatorText;
  QString command;
  QString port;
  QString byId;
  QString usbSerial;
  QString firmware;
  QString device;
  QString file;
  std::optional<qint64> fileSize;
  std::optional<uint32_t> crc32;
  std::optional<uint64_t> serial;
  // "committed", "returned" or "skipped" when a serial number was written;
  // "reserved" when its run died before it could say.
  QString serialState;
  std::optional<int32_t> address;
  int exitCode = 0;
  QString result;
  QString version;
  QList<ChipStep> steps;
};

// Results a record has besides the exit codes' names. A chip the unit never
// started on (its port could not be opened, or nothing answered the
// identify command) is no chip made or failed: it stays out of the chips and
// the yield. A chip whose worker died in the middle of it failed.
inline constexpr char NotStartedResult[] = "not started";
inline constexpr char InterruptedResult[] = "interrupted";

// A record made on this host by this version, on port (the device path,
// with its by-id name and USB serial number when it has them), of file (its
// name, and its size when it is a file).
ChipRecord NewChipRecord(const QString& port, const QString& file);

#pragma once
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

#include "cli/ChipSteps.h"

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
  // "committed", "returned" or "skipped" when a serial number was written.
  QString serialState;
  std::optional<int32_t> address;
  int exitCode = 0;
  QString result;
  QString version;
  QList<ChipStep> steps;
};

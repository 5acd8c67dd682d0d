#pragma once
#include <QByteArray>
#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "cli/ExitCodes.h"

// One chip of a run: its serial number (when one was written) and result.
struct ChipReport {
  int chip = 0;
  std::optional<uint64_t> serial;
  ExitCode exitCode = ExitSucceeded;
  QStringList messages;
};

// What --json prints at the end of a run.
struct RunReport {
  QString command;
  QString device;
  QString port;
  QString firmware;
  ExitCode exitCode = ExitSucceeded;
  QStringList messages;
  QString error;
  std::optional<int32_t> address;
  std::optional<uint32_t> crc32;
  double seconds = 0;
  // devices: the catalogue; --serial and --repeat: every chip.
  QJsonArray devices;
  QList<ChipReport> chips;
  bool listChips = false;

  // One line of compact JSON, with a line end.
  QByteArray Json() const;
};

#pragma once
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "production/ExitCodes.h"

// The version of the JSON's members: raised whenever one changes meaning.
constexpr int JsonSchema = 2;

// The CRC-32 of an image: buffer addresses 0 to size - 1.
struct ImageCrc {
  uint32_t crc = 0;
  int32_t size = 0;
};

// What went wrong with a chip, for the JSON: its text, the failing address
// and the bytes there.
struct ChipFailureReport {
  QString error;
  std::optional<int32_t> address;
  std::optional<uint8_t> expected;
  std::optional<uint8_t> found;
  // verify --all: every difference counted.
  std::optional<QJsonObject> differences;
};

// One chip of a run: its serial number (when one was written) and result.
struct ChipReport {
  int chip = 0;
  std::optional<uint64_t> serial;
  ExitCode exitCode = ExitSucceeded;
  QStringList messages;
  ChipFailureReport failure;
  std::optional<ImageCrc> image;
  // Its port could not be opened, or nothing answered the identify command.
  bool notStarted = false;
  // A job's chip: the job's name, digest and image SHA-256 (initialised, so
  // that a brace list of the members before it stays complete).
  QJsonObject job = {};
  // The result its record and its event give: "not started" or the exit code's name.
  QString ResultText() const;
  // One line of compact JSON, with a line end, as --repeat prints it when the chip ends.
  QByteArray Json(const QString& command, const QString& port) const;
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
  ChipFailureReport failure;
  // read, program, verify, auto, convert: the image the chip or OUT received
  // or was compared with.
  std::optional<ImageCrc> image;
  double seconds = 0;
  // devices: the catalogue; --serial and --repeat: every chip.
  QJsonArray devices;
  QList<ChipReport> chips;
  bool listChips = false;
  // --repeat: the chips were printed as they ended; this is the summary.
  bool summary = false;
  // A job's run: the job's name, digest and image SHA-256.
  QJsonObject job = {};

  // One line of compact JSON, with a line end.
  QByteArray Json() const;
};

#pragma once
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

#include "production/ChipSteps.h"

// One chip as the history keeps it.
struct ChipRecord {
  // The database's own number of the record, which its steps refer to; none until it is written.
  std::optional<qint64> id;
  QString started;
  QString ended;
  QString host;
  QString operatorText;
  // The verb, and the whole command line as a shell would take it.
  QString command;
  QString commandLine;
  // The job that ran it, and the digest it had.
  QString job;
  QString jobDigest;
  // The run (one station, or one single run, with all its rounds) and its round.
  QString runId;
  std::optional<int> round;
  // The unit as the station names it; the port as it was given, its by-id
  // name, the device it resolved to.
  QString unit;
  QString port;
  QString byId;
  QString devicePath;
  QString usbSerial;
  QString firmware;
  QString device;
  // The file as it was given ("-": standard input), and where it was.
  QString file;
  QString filePath;
  std::optional<qint64> fileSize;
  // SHA-256 of the file's bytes as read, in lower-case hexadecimal.
  QString imageSha256;
  // The CRC-32 of the chip's range of the image without the serial number,
  // and as the chip received it.
  std::optional<uint32_t> imageCrc32;
  std::optional<uint32_t> chipCrc32;
  std::optional<uint64_t> serial;
  // Where the number went: its field and how it was written ("bin-le",
  // "bin-be"), and its bytes there in hexadecimal.
  std::optional<int32_t> serialAddress;
  std::optional<int> serialWidth;
  QString serialEncoding;
  QString serialBytes;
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

// A record made on this host by this version, on port (as given, with the
// device it resolves to, its by-id name and USB serial number when it has
// them), of file (as given, with its absolute path and size when it is a file).
ChipRecord NewChipRecord(const QString& port, const QString& file);

// A new run's id: unique across hosts and time.
QString NewRunId();

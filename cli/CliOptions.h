#pragma once
#include <QString>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

#include "app/Problem.h"
#include "files/FileLoad.h"
#include "ops/OperationTable.h"
#include "production/SerialNumber.h"

// What a run of a job adds to the options its settings make: the job's
// Auto sequence in place of auto.cfg's, the check made once the settings
// files are read and again before every chip's first frame (a problem ends
// the run with exit 3 and nothing sent), and what every chip's event and
// JSON carry of the job.
struct PinnedJob {
  QList<int> autoSteps;
  std::function<MaybeProblem()> check;
  QJsonObject stamp;
};

// Everything the command line was asked, checked for form; what needs the
// settings files (the default port and device, names in the catalogue) is
// resolved later.
struct CliOptions {
  // "detect", "devices", "convert", "ports", "history", "station", or an
  // operation's verb.
  QString command;
  // The operation the verb names; nothing for detect and devices.
  std::optional<Operation> operation;
  // "-": standard input (or, for read, standard output).
  QString file;
  // convert: the file written, its format (else from its name) and the
  // range of the buffer it holds (else up to the highest byte the file holds).
  QString outFile;
  std::optional<modFunc::FileFormat> outFormat;
  std::optional<int32_t> size;

  QString port;
  // Every --port in their order: ports and station take one per port.
  QStringList ports;
  QString device;
  QString folder;
  std::optional<modFunc::FileFormat> format;
  int64_t fileOffset = 0;
  int64_t bufferOffset = 0;
  QString logPath;
  bool json = false;
  bool quiet = false;
  // --serial as given; read into serial once the encoding is known.
  QString serialText;
  std::optional<SerialField> serial;
  // --serial-encoding, or bin-be for --serial-be.
  std::optional<SerialEncoding> serialEncoding;
  std::optional<uint64_t> serialEnd;
  QString serialFile;
  QString serialList;
  // --serial-pool: the pool of the line database the numbers come from.
  QString serialPool;
  SerialFailed serialFailed = SerialFailed::Reuse;
  bool repeat = false;
  // --events: JSON Lines on stdout instead of the words.
  bool events = false;
  // --history FILE: a record of every chip in that database.
  QString historyPath;
  QString operatorText;
  // station: no history at all.
  bool noHistory = false;
  // station --job: the job file every worker runs.
  QString jobPath;
  // job create: the options are what the job is made from, and these what
  // only a job holds (nothing given: the job file's name, auto.cfg's steps).
  bool makingJob = false;
  std::optional<QString> jobSteps;
  std::optional<QString> jobName;
  std::optional<QString> jobUnits;
  bool jobOperatorRequired = false;
  // ports: ask each port whether a unit answers.
  bool probe = false;
  // The run's id, the round of its first chip and the unit's name, for the
  // records; a station gives each worker its own. history: the records of
  // that run or unit.
  QString runId;
  std::optional<int> round;
  QString unit;
  // history: the records from that day on, of that serial number and of
  // an image whose SHA-256 begins so, and how they are printed.
  QString since;
  std::optional<uint64_t> historySerial;
  QString imageSha256;
  bool csv = false;
  bool summary = false;
  QString summaryBy;
  // history --copy-to: the line database the records go to.
  QString copyTo;
  // station: the words of its line that are not its own, in their order;
  // each worker runs them as a single run.
  QStringList workerArguments;
  // Program leaves out the blocks of the image that are all FF.
  bool skipBlank = false;
  // selftest may wipe the chip.
  bool eraseOk = false;
  // Data beyond the chip (or --size) is left out instead of refused.
  bool allowOutside = false;
  // verify: every difference, not only the first.
  bool verifyAll = false;

  // Set by job run, never by an option.
  std::optional<PinnedJob> job;

  bool help = false;
  bool version = false;

  // The file's format: as given, else from its name by the load dialog's rule.
  modFunc::FileFormat FileFormat() const;
  modFunc::FileFormat OutFileFormat() const;
};

// Parses the arguments after the program name, for every command. The
// reason when they do not form a command; partial then still gets what
// could be read (the command, --json, --log), so that the refusal can be
// reported the way the run would have been. A station's line is checked
// for its own options; its workers' line is left to ParseStationOptions.
// seed: what the caller already knows of the line (job create's making a job).
Result<CliOptions> ParseCliOptions(const QStringList& arguments, CliOptions* partial = nullptr,
                                   const CliOptions& seed = {});

// --format's words: hex, bin, srec.
QString FormatFlag(modFunc::FileFormat format);
std::optional<modFunc::FileFormat> FormatOfFlag(const QString& flag);

QString HelpText();
QString VersionText();
